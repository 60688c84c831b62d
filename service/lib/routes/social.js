'use strict';
// Profiles and the social graph: public profiles, follow lists, follow,
// block, report, profile editing, password change and account deletion. The
// graph is shared with the chat routes through store.social.
//
// Block, unblock, report, password change and account deletion answer 204
// with an empty body, as the service may: the client must count that as a
// success.

const crypto = require('node:crypto');
const { bytes, fail, requireUser } = require('../http');

const PAGE = 20;
const NICK_DAYS = 7;
const HANDLE_DAYS = 30;
const REASONS = ['HARASSMENT', 'SEXUAL', 'VIOLENCE', 'MINOR', 'FRAUD', 'SPAM', 'OTHER'];

const MSG_NO_USER = 'Não encontramos esta pessoa.';
const MSG_SELF_FOLLOW = 'Você não pode seguir a si mesmo.';
const MSG_SELF_BLOCK = 'Você não pode bloquear a si mesmo.';
const MSG_SELF_REPORT = 'Você não pode denunciar a si mesmo.';
const MSG_BLOCKED = 'Vocês não podem interagir porque um bloqueou o outro.';
const MSG_REASON = 'Escolha o motivo da denúncia';
const MSG_HANDLE_FORMAT = 'O @ deve ter de 3 a 30 letras, números, ponto ou sublinhado.';
const MSG_HANDLE_TAKEN = 'Esse @ já está em uso.';
const MSG_NICK_EMPTY = 'Informe o nome que aparece nas lives.';
const MSG_NICK_LONG = 'O nome pode ter até 60 caracteres.';
const MSG_BIO_LONG = 'A bio pode ter até 255 caracteres.';
const MSG_BAD_FLAG = 'Valor inválido.';
const MSG_WRONG_CURRENT = 'A senha atual está incorreta.';
const MSG_WEAK = 'A nova senha precisa de pelo menos 8 caracteres, com letras e números.';
const MSG_WRONG_PASSWORD = 'Senha incorreta.';

const FLAGS = ['notifyPush', 'notifyEmail', 'notifyWhatsapp', 'nearbyVisible'];
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const empty = () => bytes(204, Buffer.alloc(0), 'application/json');
const dayMs = 24 * 3600 * 1000;

function hash(password) {
  const salt = crypto.randomBytes(16);
  return { salt, hash: crypto.scryptSync(password, salt, 32) };
}

// Demo graph: 25 fans follow Luna (two pages of her followers), Ana follows
// the five streamers.
function freshState(store) {
  const ana = store.user(1);
  for (let i = 1; i <= 25; i++) {
    const id = 100 + i;
    const n = String(i).padStart(2, '0');
    store.users.set(String(id), {
      id,
      username: `fa${n}`,
      nickname: `Fã ${n}`,
      name: `Fã ${n}`,
      email: `fa${n}@tamvo.test`,
      phone: `+55119100001${n}`,
      bio: '',
      picture: null,
      level: i % 10,
      followers: 0,
      following: 1,
      emailVerified: true,
      notifyPush: true,
      notifyEmail: true,
      notifyWhatsapp: false,
      nearbyVisible: true,
      permission: 0,
      passwordHash: ana ? ana.passwordHash : hash('tamvo123'),
    });
  }
  const follows = [];
  for (let i = 1; i <= 25; i++) follows.push([100 + i, 3]);
  for (const s of [3, 4, 5, 6, 7]) follows.push([1, s]);
  follows.push([3, 1], [8, 1]);
  return {
    follows: follows.map(([a, b]) => `${a}>${b}`),
    blocks: [],
    reports: [],
  };
}

module.exports = function socialRoutes(r, { store }) {
  let s = freshState(store);
  const reset = store.reset.bind(store);
  store.reset = () => {
    reset();
    s = freshState(store);
  };

  const follows = (a, b) => s.follows.includes(`${a}>${b}`);
  const blocked = (a, b) => s.blocks.includes(`${a}>${b}`);
  const eitherBlocked = (a, b) => blocked(a, b) || blocked(b, a);
  const target = (id) => {
    const u = store.user(id);
    if (!u) throw fail(404, MSG_NO_USER);
    return u;
  };
  const byHandle = (name) => {
    const key = String(name || '').toLowerCase();
    for (const u of store.users.values()) if (u.username.toLowerCase() === key) return u;
    return null;
  };
  const followersOf = (id) => s.follows.filter((f) => f.endsWith(`>${id}`)).map((f) => f.split('>')[0]);
  const followingOf = (id) => s.follows.filter((f) => f.startsWith(`${id}>`)).map((f) => f.split('>')[1]);
  const videosOf = (id) => [...store.videos.values()].filter((v) => String(v.authorId) === String(id)).length;

  const summary = (u, me) =>
    store.userSummary(u, {
      followers: u.followers,
      videos: videosOf(u.id),
      isMe: String(u.id) === String(me.id),
      isFollowing: follows(me.id, u.id),
    });
  // The chat and discovery routes share the graph and list people with the
  // same extras.
  store.social = { summary, blocked, eitherBlocked, follows, followersOf, followingOf, reports: () => s.reports };

  r.route('GET', '/user/profile/:username', (ctx) => {
    const me = requireUser(ctx);
    const u = byHandle(ctx.params.username);
    if (!u || blocked(u.id, me.id)) throw fail(404, MSG_NO_USER);
    const live = store.liveOf(u.id);
    const recentLives = [...store.lives.values()]
      .filter((l) => String(l.streamerId) === String(u.id) && l.status === 'ENDED')
      .map((l) => ({
        title: l.title,
        startedAt: l.startedAt,
        seconds: Math.round((Date.parse(l.endedAt) - Date.parse(l.startedAt)) / 1000),
      }));
    return {
      id: u.id,
      username: u.username,
      nickname: u.nickname,
      pictureUrl: store.pictureUrl(u.picture),
      bio: u.bio || null,
      level: u.level,
      followers: u.followers,
      following: u.following,
      isFollowing: follows(me.id, u.id),
      isMe: String(u.id) === String(me.id),
      isStreamer: store.isStreamer(u),
      isBlocked: blocked(me.id, u.id),
      live: live ? store.liveRecord(live) : null,
      recentLives,
      shareUrl: store.url(`/u/${encodeURIComponent(u.username)}`),
    };
  });

  const list = (kind) => (ctx) => {
    const me = requireUser(ctx);
    const u = target(ctx.params.id);
    const ids = kind === 'followers' ? followersOf(u.id) : followingOf(u.id);
    const page = Math.max(1, parseInt(ctx.query.page, 10) || 1);
    const rows = ids
      .map((id) => store.user(id))
      .filter((x) => x && !eitherBlocked(me.id, x.id))
      .slice((page - 1) * PAGE, page * PAGE)
      .map((x) => summary(x, me));
    return { rows };
  };
  r.route('GET', '/user/:id/followers', list('followers'));
  r.route('GET', '/user/:id/following', list('following'));

  const follow = (on) => (ctx) => {
    const me = requireUser(ctx);
    const u = target(ctx.params.id);
    if (String(u.id) === String(me.id)) throw fail(400, MSG_SELF_FOLLOW);
    if (on && eitherBlocked(me.id, u.id)) throw fail(403, MSG_BLOCKED);
    const key = `${me.id}>${u.id}`;
    const had = s.follows.includes(key);
    if (on && !had) {
      s.follows.push(key);
      u.followers += 1;
      me.following += 1;
    } else if (!on && had) {
      s.follows = s.follows.filter((f) => f !== key);
      u.followers = Math.max(0, u.followers - 1);
      me.following = Math.max(0, me.following - 1);
    }
    return { isFollowing: on, followers: u.followers };
  };
  r.route('POST', '/user/:id/follow', follow(true));
  r.route('DELETE', '/user/:id/follow', follow(false));

  r.route('POST', '/user/:id/block', (ctx) => {
    const me = requireUser(ctx);
    const u = target(ctx.params.id);
    if (String(u.id) === String(me.id)) throw fail(400, MSG_SELF_BLOCK);
    if (!blocked(me.id, u.id)) s.blocks.push(`${me.id}>${u.id}`);
    // A block ends the follows both ways.
    s.follows = s.follows.filter((f) => f !== `${me.id}>${u.id}` && f !== `${u.id}>${me.id}`);
    return empty();
  });
  r.route('DELETE', '/user/:id/block', (ctx) => {
    const me = requireUser(ctx);
    const u = target(ctx.params.id);
    s.blocks = s.blocks.filter((b) => b !== `${me.id}>${u.id}`);
    return empty();
  });
  r.route('GET', '/user/blocked', (ctx) => {
    const me = requireUser(ctx);
    const rows = s.blocks
      .filter((b) => b.startsWith(`${me.id}>`))
      .map((b) => store.user(b.split('>')[1]))
      .filter(Boolean)
      .map((u) => store.userSummary(u));
    return { rows };
  });

  r.route('POST', '/report', (ctx) => {
    const me = requireUser(ctx);
    const b = isObject(ctx.body) ? ctx.body : {};
    const u = target(b.UserId);
    if (String(u.id) === String(me.id)) throw fail(400, MSG_SELF_REPORT);
    if (!REASONS.includes(b.reason)) throw fail(400, MSG_REASON);
    s.reports.push({ reporterId: me.id, ...b, at: new Date().toISOString() });
    return empty();
  });

  r.route('PUT', '/user/me', (ctx) => {
    const me = requireUser(ctx);
    const b = isObject(ctx.body) ? ctx.body : {};
    const now = Date.now();
    const lockedFor = (at) => Math.ceil((Date.parse(at || '') - now) / dayMs);
    const change = {};
    if ('nickname' in b && b.nickname !== me.nickname) {
      const nick = String(b.nickname ?? '');
      if (!nick.trim()) throw fail(400, MSG_NICK_EMPTY);
      if ([...nick].length > 60) throw fail(400, MSG_NICK_LONG);
      const days = lockedFor(me.nicknameNextChange);
      if (days > 0) throw fail(400, `Você poderá trocar o nome de novo em ${days} ${days === 1 ? 'dia' : 'dias'}.`);
      change.nickname = nick;
      change.nicknameNextChange = new Date(now + NICK_DAYS * dayMs).toISOString();
    }
    if ('username' in b && b.username !== me.username) {
      const handle = String(b.username ?? '');
      if (!/^[A-Za-z0-9._]{3,30}$/.test(handle)) throw fail(400, MSG_HANDLE_FORMAT);
      const other = byHandle(handle);
      if (other && other !== me) throw fail(409, MSG_HANDLE_TAKEN);
      const days = lockedFor(me.usernameNextChange);
      if (days > 0) throw fail(400, `Você poderá trocar o @ de novo em ${days} ${days === 1 ? 'dia' : 'dias'}.`);
      change.username = handle;
      change.usernameNextChange = new Date(now + HANDLE_DAYS * dayMs).toISOString();
    }
    if ('phone' in b) change.phone = String(b.phone ?? '');
    if ('bio' in b) {
      const bio = String(b.bio ?? '');
      if ([...bio].length > 255) throw fail(400, MSG_BIO_LONG);
      change.bio = bio;
    }
    for (const f of FLAGS) {
      if (!(f in b)) continue;
      if (typeof b[f] !== 'boolean') throw fail(400, MSG_BAD_FLAG);
      change[f] = b[f];
    }
    Object.assign(me, change);
    return store.sessionUser(me);
  });

  r.route('PUT', '/user/password', (ctx) => {
    const me = requireUser(ctx);
    const b = isObject(ctx.body) ? ctx.body : {};
    if (!store.checkPassword(me, b.currentPassword)) throw fail(400, MSG_WRONG_CURRENT);
    const pw = typeof b.password === 'string' ? b.password : '';
    if (pw.length < 8 || !/[A-Za-z]/.test(pw) || !/\d/.test(pw)) throw fail(400, MSG_WEAK);
    me.passwordHash = hash(pw);
    // The other devices are signed out; this one stays.
    for (const [token, id] of [...store.sessions]) {
      if (id === String(me.id) && token !== ctx.token) store.sessions.delete(token);
    }
    return empty();
  });

  r.route('DELETE', '/user/me', (ctx) => {
    const me = requireUser(ctx);
    const b = isObject(ctx.body) ? ctx.body : {};
    if (!store.checkPassword(me, b.password)) throw fail(400, MSG_WRONG_PASSWORD);
    store.users.delete(String(me.id));
    for (const [token, id] of [...store.sessions]) if (id === String(me.id)) store.sessions.delete(token);
    return empty();
  });
};

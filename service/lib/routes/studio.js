'use strict';
// The streamer's side: creating a broadcast (streamers only), its heartbeat,
// ending it (a failed start or the summary with the peak, distinct viewers,
// gift coins and likes counted here), the host's media flags pushed in
// `live:guests`, the streamer's moderators and blocked words, becoming a
// streamer with a CPF (length and check digits; the number is neither
// stored nor answered back), and `live:fx` relayed to the room.
//
// Test controls under /__test/studio/: scripted viewers that join, chat,
// like, gift or leave with the events a real client causes; a watcher that
// counts the media it receives from a broadcast; an end by the service
// (with `live:ended`, or quietly so that the heartbeat finds out, or with a
// message that the heartbeat answers as a 400); breaking the publisher's
// connection. Broadcasts whose heartbeats stopped for `beatStaleMs`
// (default 60 s) are ended.
//
// Test settings: `createNoLive` answers POST /live without its `live`;
// `beatFrozen` answers heartbeats with frozen true; `beatStaleMs`.

const { fail, requireUser, MSG_NOT_FOUND } = require('../http');

const MSG_NOT_STREAMER = 'Só streamers podem fazer lives. Vire streamer em Ao vivo.';
const MSG_NOT_YOURS = 'Esta live não é sua.';
const MSG_CPF_LENGTH = 'O CPF tem 11 números.';
const MSG_CPF_INVALID = 'Este CPF não é válido. Confira os números.';
const MSG_WORDS_MAX = 'Você pode ter até 50 palavras.';
const MSG_WORD_LONG = 'Cada palavra pode ter até 30 letras.';
const MSG_NO_USER = 'Usuário não encontrado.';
const MSG_ENDED_BY_TEAM = 'Sua live foi encerrada pela equipe do Tamvo.';

const MAX_WORDS = 50;
const MAX_WORD = 30;
const FIRST_ID = 500;

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const bodyOf = (ctx) => (isObject(ctx.body) ? ctx.body : {});

// A CPF: eleven digits, not all alike, whose two last digits check the rest.
function validCpf(cpf) {
  if (!/^\d{11}$/.test(cpf) || /^(\d)\1{10}$/.test(cpf)) return false;
  const d = cpf.split('').map(Number);
  const check = (n) => {
    let sum = 0;
    for (let i = 0; i < n; i++) sum += d[i] * (n + 1 - i);
    const r = (sum * 10) % 11;
    return r === 10 ? 0 : r;
  };
  return check(9) === d[9] && check(10) === d[10];
}

// Case, accents and runs of spaces do not matter: "Bobão" matches "bobao".
const plain = (text) =>
  String(text).normalize('NFD').replace(/\p{M}/gu, '').replace(/\s+/gu, ' ').toLowerCase();

// Whether a chat text holds one of the words or expressions as a whole: the
// match starts and ends at a boundary, so "mala" hides "que mala!" but not
// "malabares".
function hidden(words, text) {
  const t = plain(text);
  return words.some((w) => {
    const word = plain(w).trim();
    if (!word) return false;
    for (let at = t.indexOf(word); at >= 0; at = t.indexOf(word, at + 1)) {
      const before = at === 0 ? '' : t[at - 1];
      const after = t.charAt(at + word.length);
      if (!/[\p{L}\p{N}]/u.test(before) && !/[\p{L}\p{N}]/u.test(after)) return true;
    }
    return false;
  });
}

module.exports = function studioRoutes(r, { store, realtime }) {
  let st;
  const fresh = () => {
    st = {
      nextId: FIRST_ID,
      stats: new Map(), // live id -> { peak, seen: Set, giftCoins, lastBeat, failed, message }
      mods: new Map(), // streamer id -> Set of user ids (text)
      words: new Map(), // user id -> words
      watchers: new Map(), // live id -> { video, audio }
    };
  };
  fresh();
  const reset = store.reset.bind(store);
  store.reset = () => {
    reset();
    fresh();
  };

  const id = (live) => String(live.id);
  const statsOf = (live) => {
    if (!st.stats.has(id(live))) st.stats.set(id(live), { peak: 0, seen: new Set(), giftCoins: 0, lastBeat: Date.now() });
    return st.stats.get(id(live));
  };
  const hub = () => store.mediaHub;

  // The service's own counts follow what it sends to the rooms.
  const emit = realtime.emit;
  realtime.emit = (event, payload, room) => {
    if (isObject(payload) && payload.liveId !== undefined && payload.liveId !== null) {
      const live = store.live(payload.liveId);
      if (live && st.stats.has(id(live))) {
        const s = statsOf(live);
        if (event === 'live:viewers') s.peak = Math.max(s.peak, Number(payload.viewers) || 0);
        if (event === 'live:entered' && isObject(payload.user) && String(payload.user.id) !== String(live.streamerId)) {
          s.seen.add(String(payload.user.id));
        }
        if (event === 'live:gift' && isObject(payload.gift)) {
          s.giftCoins += (Number(payload.gift.coins) || 0) * (Number(payload.quantity) || 1);
        }
      }
    }
    return emit(event, payload, room);
  };

  // The other rooms read these.
  store.isModeratorOf = (streamerId, userId) => (st.mods.get(String(streamerId)) || new Set()).has(String(userId));
  store.hidesChat = (streamerId, text) => hidden(st.words.get(String(streamerId)) || [], text);

  const owned = (ctx) => {
    const u = requireUser(ctx);
    const live = store.live(ctx.params.id);
    if (!live) throw fail(404, MSG_NOT_FOUND);
    if (String(live.streamerId) !== String(u.id)) throw fail(403, MSG_NOT_YOURS);
    return live;
  };

  const summary = (live) => {
    const s = statsOf(live);
    return { ...store.liveRecord(live), peakViewers: s.peak, totalViewers: s.seen.size, giftCoins: s.giftCoins, likes: live.likes };
  };

  function end(live, { failed = null, message = null, quiet = false, byStreamer = false } = {}) {
    if (live.status === 'ENDED') return;
    live.status = 'ENDED';
    live.endedAt = new Date().toISOString();
    const s = statsOf(live);
    live.peakViewers = s.peak;
    live.totalViewers = s.seen.size;
    live.giftCoins = s.giftCoins;
    if (failed) s.failed = failed;
    if (message) s.message = message;
    if (hub()) hub().closeLive(live.id);
    // The streamer who ended it hears it from the reply, not the room.
    if (byStreamer) realtime.io.to(realtime.liveRoom(id(live))).except(realtime.userRoom(live.streamerId)).emit('live:ended', { liveId: id(live) });
    else if (!quiet) realtime.emit('live:ended', { liveId: id(live) }, realtime.liveRoom(id(live)));
  }

  // ---- going live ---------------------------------------------------------

  r.route('POST', '/live', async (ctx) => {
    const u = requireUser(ctx);
    if (!store.isStreamer(u)) throw fail(403, MSG_NOT_STREAMER);
    const old = store.liveOf(u.id);
    if (old) end(old);
    const body = bodyOf(ctx);
    const live = {
      id: st.nextId++,
      streamerId: u.id,
      title: typeof body.title === 'string' ? body.title.slice(0, 100) : '',
      status: 'LIVE',
      viewers: 0,
      likes: 0,
      cover: u.picture,
      startedAt: new Date().toISOString(),
    };
    store.lives.set(id(live), live);
    statsOf(live);
    const iceServers = hub() ? await hub().iceServers() : [];
    if (store.settings.createNoLive) return { iceServers };
    return { live: store.liveRecord(live), iceServers, videoKbps: 900, kbps: { half: 450, audio: 32 } };
  });

  r.route('POST', '/live/:id/end', (ctx) => {
    const live = owned(ctx);
    const body = bodyOf(ctx);
    if (typeof body.failed === 'string') {
      end(live, { failed: body.failed, byStreamer: true });
      return { ok: true };
    }
    end(live, { byStreamer: true });
    return summary(live);
  });

  r.route('POST', '/live/:id/heartbeat', (ctx) => {
    const live = owned(ctx);
    const s = statsOf(live);
    if (s.message) throw fail(400, s.message);
    if (live.status === 'ENDED') return { status: 'ENDED' };
    s.lastBeat = Date.now();
    s.video = bodyOf(ctx).video === true;
    const frozeOut = store.battleBeat ? store.battleBeat(id(live), s.video) : false;
    return { status: live.status, frozen: store.settings.beatFrozen === true || frozeOut };
  });

  realtime.handleEmit('live:fx', (socket, payload) => {
    const user = socket.data.user;
    if (!isObject(payload) || !user) return;
    const live = store.live(payload.liveId);
    if (!live || live.status === 'ENDED' || String(live.streamerId) !== String(user.id)) return;
    const state = { liveId: id(live) };
    for (const k of ['filter', 'sticker', 'fit', 'faces']) if (payload[k] !== undefined) state[k] = payload[k];
    socket.to(realtime.liveRoom(id(live))).emit('live:fx', state);
  });

  // ---- moderators and words ----------------------------------------------

  const modsOf = (u) => {
    if (!st.mods.has(String(u.id))) st.mods.set(String(u.id), new Set());
    return st.mods.get(String(u.id));
  };

  r.route('GET', '/live/moderators', (ctx) => {
    const u = requireUser(ctx);
    const rows = [...modsOf(u)].map((m) => store.user(m)).filter(Boolean).map((m) => store.userSummary(m));
    return { rows };
  });

  r.route('POST', '/live/moderators', (ctx) => {
    const u = requireUser(ctx);
    const other = store.user(bodyOf(ctx).UserId);
    if (!other) throw fail(404, MSG_NO_USER);
    modsOf(u).add(String(other.id));
    return { ok: true };
  });

  r.route('DELETE', '/live/moderators/:userId', (ctx) => {
    const u = requireUser(ctx);
    if (!modsOf(u).delete(String(ctx.params.userId))) throw fail(404, MSG_NO_USER);
    return { ok: true };
  });

  r.route('GET', '/user/me/words', (ctx) => {
    const u = requireUser(ctx);
    return { words: st.words.get(String(u.id)) || [] };
  });

  r.route('PUT', '/user/me/words', (ctx) => {
    const u = requireUser(ctx);
    const list = bodyOf(ctx).words;
    if (!Array.isArray(list)) throw fail(400, MSG_WORDS_MAX);
    const words = [];
    for (const w of list) {
      const word = String(w).trim().toLowerCase();
      if (!word || words.includes(word)) continue;
      if (word.length > MAX_WORD) throw fail(400, MSG_WORD_LONG);
      words.push(word);
    }
    if (words.length > MAX_WORDS) throw fail(400, MSG_WORDS_MAX);
    st.words.set(String(u.id), words);
    return { words };
  });

  r.route('POST', '/user/me/streamer', (ctx) => {
    const u = requireUser(ctx);
    const cpf = bodyOf(ctx).cpf;
    if (typeof cpf !== 'string' || !/^\d{11}$/.test(cpf)) throw fail(400, MSG_CPF_LENGTH);
    if (!validCpf(cpf)) throw fail(400, MSG_CPF_INVALID);
    if (!store.isAdmin(u)) u.permission = 1;
    return { ok: true };
  });

  // ---- the other side, for tests -------------------------------------------

  const quiet = { unlogged: true };
  const liveFor = (ctx) => {
    const live = store.live(bodyOf(ctx).liveId);
    if (!live) throw fail(404, MSG_NOT_FOUND);
    return live;
  };

  // One scripted viewer's act: join, chat, like, gift, leave.
  r.route(
    'POST',
    '/__test/studio/viewer',
    async (ctx) => {
      const live = liveFor(ctx);
      const b = bodyOf(ctx);
      const u = store.user(b.userId);
      if (!u) throw fail(404, MSG_NO_USER);
      const rooms = store.rooms;
      const room = realtime.liveRoom(id(live));
      switch (b.act) {
        case 'join':
          if (!store.viewerIds(live.id).includes(u.id)) store.viewerIds(live.id).push(u.id);
          live.viewers = (Number(live.viewers) || 0) + 1;
          rooms.entered(live, u);
          rooms.counts(live);
          break;
        case 'leave': {
          const ids = store.viewerIds(live.id);
          if (ids.includes(u.id)) ids.splice(ids.indexOf(u.id), 1);
          live.viewers = Math.max(0, (Number(live.viewers) || 0) - 1);
          rooms.counts(live);
          break;
        }
        case 'chat':
          return { line: rooms.chat(live, u, String(b.text || 'Oi!')) };
        case 'like': {
          const n = Math.max(1, Number(b.count) || 1);
          live.likes = (Number(live.likes) || 0) + n;
          realtime.emit('live:likes', { liveId: id(live), added: n, likes: live.likes }, room);
          break;
        }
        case 'gift':
          await store.demoGift(u, b.giftId === undefined ? 2 : b.giftId, live, b.toId === undefined ? null : store.user(b.toId));
          break;
        default:
          throw fail(400, 'act?');
      }
      return { ok: true };
    },
    quiet,
  );

  // A watcher of the broadcast's host feed that counts what reaches it.
  r.route(
    'POST',
    '/__test/studio/watch',
    (ctx) => {
      const live = liveFor(ctx);
      const counts = { video: 0, audio: 0 };
      st.watchers.set(id(live), counts);
      const feed = hub().feed(live.id, 'host');
      for (const kind of ['video', 'audio']) feed.sinks[kind].add({ kind, writeRtp: () => (counts[kind] += 1), stop() {} });
      return { ok: true };
    },
    quiet,
  );

  r.route('GET', '/__test/studio/watched/:id', (ctx) => st.watchers.get(String(ctx.params.id)) || { video: 0, audio: 0 }, quiet);

  r.route(
    'POST',
    '/__test/studio/end',
    (ctx) => {
      const live = liveFor(ctx);
      const b = bodyOf(ctx);
      end(live, { quiet: b.quiet === true, message: b.message === true ? MSG_ENDED_BY_TEAM : null });
      return { ok: true };
    },
    quiet,
  );

  r.route(
    'POST',
    '/__test/studio/break',
    (ctx) => {
      const live = liveFor(ctx);
      const feed = hub().feed(live.id, 'host');
      const pc = feed.publisher && feed.publisher.pc;
      feed.publisher = null;
      if (pc) pc.close().catch(() => {});
      return { ok: !!pc };
    },
    quiet,
  );

  r.route('GET', '/__test/studio/stats/:id', (ctx) => {
    const live = store.live(ctx.params.id);
    if (!live) throw fail(404, MSG_NOT_FOUND);
    const s = statsOf(live);
    return { status: live.status, failed: s.failed || null, host: store.guests ? store.guests.hostOf(live) : {}, video: s.video };
  }, quiet);

  // Broadcasts whose heartbeats stopped end by themselves.
  setInterval(() => {
    const stale = Number(store.settings.beatStaleMs) || 60000;
    for (const [liveId, s] of st.stats) {
      const live = store.live(liveId);
      if (live && live.status !== 'ENDED' && Date.now() - s.lastBeat > stale) end(live);
    }
  }, 250).unref();
};

module.exports.validCpf = validCpf;
module.exports.hidden = hidden;

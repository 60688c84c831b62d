'use strict';
// Sign-up, Google and Apple sign-in (with a stand-in identity provider for
// each), password recovery and e-mail confirmation.
//
// The Google stand-in is an OAuth 2.0 provider for installed apps: its
// authorize page redirects to the app's loopback address with a code, and its
// token endpoint checks the PKCE verifier before it hands out an id_token,
// which POST /user/social accepts. Which Google account signs in, or whether
// the user cancels, is the test setting `googleAccount` ({email, name} or
// {cancel: true}).

const crypto = require('node:crypto');
const { fail, json, requireUser } = require('../http');
const { PERMISSION } = require('../demo');

const GOOGLE_CLIENT_ID = 'tamvo-desktop.apps.test';
const CODE_TTL_MS = 15 * 60 * 1000;
const LINK_TTL_MS = 48 * 60 * 60 * 1000;

const MSG_NO_ACCOUNT = 'Não encontramos uma conta com esse e-mail ou telefone.';
const MSG_BAD_CODE = 'Código inválido ou vencido. Peça outro código.';
const MSG_WEAK = 'A senha precisa de pelo menos 8 caracteres, com letras e números.';
const MSG_LINK_UNKNOWN = 'Este link de confirmação não vale mais. Peça um link novo.';
const MSG_LINK_EXPIRED = 'Este link de confirmação venceu. Peça um link novo.';
const MSG_LINK_OTHER = 'Este link é de outra conta. Entre na conta certa para confirmar.';
const MSG_SOCIAL = 'Não conseguimos confirmar o seu login. Tente de novo.';

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const text = (v) => (typeof v === 'string' ? v.trim() : '');
const b64url = (buf) => Buffer.from(buf).toString('base64url');
const digits = (s) => String(s || '').replace(/\D/g, '');

function fresh() {
  return {
    secret: crypto.randomBytes(32),
    codes: new Map(), // google authorization code -> {challenge, redirectUri, clientId, account, used}
    apple: new Map(), // state -> {ready, canceled, sub, email, name}
    resets: new Map(), // user id -> {code, at}
    links: new Map(), // token -> {userId, at}
    identities: new Map(), // "google:sub" / "apple:sub" -> user id
  };
}

function hashPassword(password) {
  const salt = crypto.randomBytes(16);
  return { salt, hash: crypto.scryptSync(password, salt, 32) };
}

function strongEnough(p) {
  return typeof p === 'string' && p.length >= 8 && /[A-Za-z]/.test(p) && /\d/.test(p);
}

function ageOn(birth, now) {
  let age = now.getUTCFullYear() - birth.getUTCFullYear();
  const m = now.getUTCMonth() - birth.getUTCMonth();
  if (m < 0 || (m === 0 && now.getUTCDate() < birth.getUTCDate())) age--;
  return age;
}

module.exports = function accountRoutes(r, { store }) {
  let s = fresh();
  const baseReset = store.reset.bind(store);
  store.reset = () => {
    baseReset();
    s = fresh();
  };
  const quiet = { unlogged: true };
  const minAge = () => (Number.isInteger(store.settings.minAge) ? store.settings.minAge : 13);

  // ---- tokens of the stand-in Google provider ------------------------------

  function sign(claims) {
    const head = b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
    const body = b64url(JSON.stringify(claims));
    const mac = crypto.createHmac('sha256', s.secret).update(`${head}.${body}`).digest();
    return `${head}.${body}.${b64url(mac)}`;
  }

  function verify(idToken) {
    const parts = typeof idToken === 'string' ? idToken.split('.') : [];
    if (parts.length !== 3) return null;
    const mac = crypto.createHmac('sha256', s.secret).update(`${parts[0]}.${parts[1]}`).digest();
    const given = Buffer.from(parts[2], 'base64url');
    if (given.length !== mac.length || !crypto.timingSafeEqual(given, mac)) return null;
    let claims;
    try {
      claims = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
    } catch {
      return null;
    }
    if (claims.aud !== GOOGLE_CLIENT_ID || !(claims.exp * 1000 > Date.now()) || !claims.sub) return null;
    return claims;
  }

  // ---- accounts -------------------------------------------------------------

  function nextId() {
    let id = 1;
    for (const k of store.users.keys()) id = Math.max(id, Number(k) + 1);
    return id;
  }

  function newLink(user) {
    const token = crypto.randomBytes(32).toString('hex');
    s.links.set(token, { userId: String(user.id), at: Date.now() });
    return token;
  }

  // The profile fields shared by sign-up and social completion.
  function checkProfile(b, { email, password }) {
    const name = text(b.name);
    const username = text(b.username);
    const phone = text(b.phone);
    if (!name) throw fail(400, 'Informe o seu nome.');
    if (!/^[a-zA-Z0-9._]{3,30}$/.test(username)) throw fail(400, 'O @ precisa de 3 a 30 letras, números, ponto ou _.');
    for (const u of store.users.values()) {
      if (u.username.toLowerCase() === username.toLowerCase()) throw fail(409, 'Esse @ já está em uso.');
    }
    if (email !== null) {
      if (!/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(email)) throw fail(400, 'Informe um e-mail válido.');
      if (store.userByLogin(email)) throw fail(409, 'Esse e-mail já tem uma conta.');
    }
    const d = digits(phone);
    if (d.length < 10 || d.length > 13) throw fail(400, 'Informe um celular com DDD.');
    if (password !== null && !strongEnough(password)) throw fail(400, MSG_WEAK);
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text(b.birthDate));
    const birth = m ? new Date(Date.UTC(+m[1], +m[2] - 1, +m[3])) : null;
    if (!birth || Number.isNaN(birth.getTime()) || birth > new Date()) throw fail(400, 'Informe a data de nascimento.');
    if (ageOn(birth, new Date()) < minAge()) {
      throw fail(400, `É preciso ter pelo menos ${minAge()} anos para criar uma conta.`);
    }
    if (b.acceptTerms !== true) throw fail(400, 'É preciso aceitar os termos de uso.');
    return { name, username, phone, nickname: text(b.nickname) || name.split(/\s/)[0] };
  }

  function createUser(fields, { email, password, emailVerified }) {
    const id = nextId();
    const user = {
      id,
      username: fields.username,
      nickname: fields.nickname,
      name: fields.name,
      email,
      phone: fields.phone,
      bio: '',
      picture: null,
      level: 1,
      followers: 0,
      following: 0,
      permission: PERMISSION.USER,
      emailVerified,
      notifyPush: true,
      notifyEmail: true,
      notifyWhatsapp: false,
      nearbyVisible: true,
      passwordHash: password ? hashPassword(password) : null,
    };
    store.users.set(String(id), user);
    return user;
  }

  r.route('POST', '/user/register', (ctx) => {
    const b = isObject(ctx.body) ? ctx.body : {};
    const email = text(b.email).toLowerCase();
    const password = typeof b.password === 'string' ? b.password : '';
    const fields = checkProfile(b, { email, password });
    const user = createUser(fields, { email, password, emailVerified: false });
    newLink(user); // mailed in the real service
    return { securityToken: store.startSession(user), user: store.sessionUser(user) };
  });

  // ---- Google and Apple -----------------------------------------------------

  r.route('POST', '/user/social', (ctx) => {
    const b = isObject(ctx.body) ? ctx.body : {};
    let key;
    let email;
    let name = null;
    if (typeof b.appleState === 'string' && b.appleState) {
      const a = s.apple.get(b.appleState);
      if (!a || !a.ready) throw fail(401, MSG_SOCIAL);
      s.apple.delete(b.appleState); // a state proves one sign-in
      key = `apple:${a.sub}`;
      email = a.email;
      name = a.name || null;
    } else {
      const claims = verify(b.idToken);
      if (!claims) throw fail(401, MSG_SOCIAL);
      key = `google:${claims.sub}`;
      email = claims.email;
      name = claims.name || null;
    }
    let user = s.identities.has(key) ? store.user(s.identities.get(key)) : store.userByLogin(email);
    if (!user) {
      if (!('username' in b)) {
        // Keep the proof usable for the completion request.
        if (key.startsWith('apple:')) s.apple.set(b.appleState, { ready: true, sub: key.slice(6), email, name });
        return { needsProfile: true, email, name };
      }
      const fields = checkProfile(b, { email: null, password: null });
      user = createUser(fields, { email, password: null, emailVerified: true });
    }
    s.identities.set(key, String(user.id));
    return { securityToken: store.startSession(user), user: store.sessionUser(user) };
  });

  // The stand-in Google authorize page: no form, it answers at once.
  r.route('GET', '/oauth/google/authorize', (ctx) => {
    const q = ctx.query;
    let target;
    try {
      target = new URL(String(q.redirect_uri || ''));
    } catch {
      throw fail(400, 'redirect_uri inválido.');
    }
    // Installed apps only: a loopback address over plain http.
    if (target.protocol !== 'http:' || target.hostname !== '127.0.0.1') throw fail(400, 'redirect_uri inválido.');
    if (q.client_id !== GOOGLE_CLIENT_ID) throw fail(400, 'client_id desconhecido.');
    if (q.response_type !== 'code' || q.code_challenge_method !== 'S256' || !q.code_challenge) {
      throw fail(400, 'Pedido de autorização inválido.');
    }
    const who = isObject(store.settings.googleAccount) ? store.settings.googleAccount : {};
    if (who.cancel) {
      target.searchParams.set('error', 'access_denied');
    } else {
      const code = crypto.randomBytes(24).toString('base64url');
      const account = {
        email: who.email || 'nova.pessoa@gmail.test',
        name: who.name === undefined ? 'Nova Pessoa' : who.name,
      };
      s.codes.set(code, {
        challenge: String(q.code_challenge),
        redirectUri: String(q.redirect_uri),
        clientId: GOOGLE_CLIENT_ID,
        account,
        used: false,
      });
      target.searchParams.set('code', code);
    }
    if (typeof q.state === 'string') target.searchParams.set('state', q.state);
    return json(302, { location: target.toString() }, { location: target.toString() });
  });

  r.route('POST', '/oauth/google/token', (ctx) => {
    const form = isObject(ctx.body) ? ctx.body : Object.fromEntries(new URLSearchParams(ctx.raw.toString('utf8')));
    const entry = s.codes.get(form.code);
    if (form.grant_type !== 'authorization_code' || !entry || entry.used) throw fail(400, 'invalid_grant');
    entry.used = true; // a code is good for one exchange
    const expected = crypto.createHash('sha256').update(String(form.code_verifier || '')).digest('base64url');
    if (expected !== entry.challenge) throw fail(400, 'invalid_grant');
    if (form.redirect_uri !== entry.redirectUri || form.client_id !== entry.clientId) throw fail(400, 'invalid_grant');
    const now = Math.floor(Date.now() / 1000);
    const idToken = sign({
      iss: store.url('/oauth/google'),
      aud: GOOGLE_CLIENT_ID,
      sub: crypto.createHash('sha256').update(entry.account.email).digest('hex').slice(0, 21),
      email: entry.account.email,
      email_verified: true,
      name: entry.account.name,
      iat: now,
      exp: now + 3600,
    });
    return { access_token: crypto.randomBytes(24).toString('base64url'), token_type: 'Bearer', expires_in: 3600, id_token: idToken };
  });

  // The stand-in of Apple's page: it shows where Apple would post back.
  r.route('GET', '/oauth/apple/authorize', (ctx) => {
    const state = String(ctx.query.state || '');
    if (!/^[A-Za-z0-9_-]{16,64}$/.test(state)) throw fail(400, 'state inválido.');
    if (!s.apple.has(state)) s.apple.set(state, { ready: false, canceled: false });
    return { page: 'apple', state };
  });

  // Apple posts its answer here (form_post); the stand-in also takes JSON.
  r.route('POST', '/user/apple/callback', (ctx) => {
    const form = isObject(ctx.body) ? ctx.body : Object.fromEntries(new URLSearchParams(ctx.raw.toString('utf8')));
    const state = String(form.state || '');
    if (!state) throw fail(400, 'state ausente.');
    if (form.error) {
      s.apple.set(state, { ready: false, canceled: true });
    } else {
      const email = text(form.email) || 'apple.pessoa@privaterelay.test';
      s.apple.set(state, {
        ready: true,
        canceled: false,
        sub: crypto.createHash('sha256').update(email).digest('hex').slice(0, 21),
        email,
        name: text(form.name) || null,
      });
    }
    return { ok: true };
  });

  r.route('GET', '/user/apple/status', (ctx) => {
    const a = s.apple.get(String(ctx.query.state || ''));
    return { ready: !!(a && a.ready), canceled: !!(a && a.canceled) };
  });

  // ---- password recovery ----------------------------------------------------

  r.route('POST', '/user/reset', (ctx) => {
    const b = isObject(ctx.body) ? ctx.body : {};
    const user = store.userByLogin(text(b.login));
    if (!user) throw fail(404, MSG_NO_ACCOUNT);
    const code = String(crypto.randomInt(0, 1000000)).padStart(6, '0');
    s.resets.set(String(user.id), { code, at: Date.now() });
    return { $success: { msg: 'Enviamos um código para o seu e-mail e WhatsApp.' } };
  });

  r.route('POST', '/user/reset/confirm', (ctx) => {
    const b = isObject(ctx.body) ? ctx.body : {};
    const user = store.userByLogin(text(b.login));
    if (!user) throw fail(404, MSG_NO_ACCOUNT);
    const entry = s.resets.get(String(user.id));
    if (!entry || entry.code !== text(b.code) || Date.now() - entry.at > CODE_TTL_MS) throw fail(400, MSG_BAD_CODE);
    if (!strongEnough(b.password)) throw fail(400, MSG_WEAK);
    s.resets.delete(String(user.id));
    user.passwordHash = hashPassword(b.password);
    return { ok: true };
  });

  // ---- e-mail confirmation --------------------------------------------------

  const linkOf = (token) => {
    const entry = /^[0-9a-f]{64}$/.test(token) ? s.links.get(token) : null;
    if (!entry) throw fail(404, MSG_LINK_UNKNOWN);
    return entry;
  };
  const expired = (entry) => Date.now() - entry.at > LINK_TTL_MS;

  r.route('GET', '/user/verify/:token', (ctx) => {
    const entry = linkOf(ctx.params.token);
    const user = store.user(entry.userId);
    return { email: user ? user.email : '', expired: expired(entry) };
  });

  r.route('POST', '/user/verify', (ctx) => {
    const user = requireUser(ctx);
    const b = isObject(ctx.body) ? ctx.body : {};
    const entry = linkOf(String(b.token || ''));
    if (entry.userId !== String(user.id)) throw fail(409, MSG_LINK_OTHER);
    if (expired(entry)) throw fail(410, MSG_LINK_EXPIRED);
    s.links.delete(b.token);
    user.emailVerified = true;
    return { ok: true };
  });

  r.route('POST', '/user/verify/send', (ctx) => {
    const user = requireUser(ctx);
    if (user.emailVerified !== false) return { verified: true, $success: { msg: 'Seu e-mail já está confirmado.' } };
    newLink(user);
    return { $success: { msg: `Enviamos um link novo para ${user.email}.` } };
  });

  // ---- test helpers ---------------------------------------------------------

  // A confirmation link for an account, as the mail would carry it.
  r.route(
    'POST',
    '/__test/verify-link',
    (ctx) => {
      const b = isObject(ctx.body) ? ctx.body : {};
      const user = store.userByLogin(text(b.email));
      if (!user) throw fail(404, MSG_NO_ACCOUNT);
      const token = newLink(user);
      if (b.expired) s.links.get(token).at = Date.now() - LINK_TTL_MS - 1000;
      return { token };
    },
    quiet,
  );

  // The recovery code that went out for an account.
  r.route(
    'POST',
    '/__test/reset-code',
    (ctx) => {
      const b = isObject(ctx.body) ? ctx.body : {};
      const user = store.userByLogin(text(b.login));
      const entry = user ? s.resets.get(String(user.id)) : null;
      if (!entry) throw fail(404, MSG_NO_ACCOUNT);
      return { code: entry.code };
    },
    quiet,
  );
};

module.exports.GOOGLE_CLIENT_ID = GOOGLE_CLIENT_ID;

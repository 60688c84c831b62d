'use strict';
// Sign-in, the signed-in user's record and sign-out.

const { fail, requireUser } = require('../http');
const { PERMISSION } = require('../demo');

const MSG_MISSING = 'Informe e-mail ou telefone e a senha';
const MSG_WRONG = 'E-mail, telefone ou senha incorretos.';
const MSG_BLOCKED = 'Sua conta está bloqueada. Fale com o suporte.';

module.exports = function userRoutes(r, { store, realtime }) {
  r.route('POST', '/user/login', (ctx) => {
    const body = ctx.body && typeof ctx.body === 'object' && !Array.isArray(ctx.body) ? ctx.body : {};
    const login = typeof body.login === 'string' ? body.login.trim() : '';
    const password = typeof body.password === 'string' ? body.password : '';
    if (!login || !password) throw fail(400, MSG_MISSING);

    const user = store.userByLogin(login);
    // Same answer for an unknown account and a wrong password.
    if (!user || !store.checkPassword(user, password)) throw fail(401, MSG_WRONG);
    if (user.permission === PERMISSION.BLOCKED) throw fail(403, MSG_BLOCKED);

    const securityToken = store.startSession(user);
    return { securityToken, user: store.sessionUser(user) };
  });

  r.route('GET', '/user/me', (ctx) => {
    const user = requireUser(ctx);
    if (user.permission === PERMISSION.BLOCKED) throw fail(403, MSG_BLOCKED, '#LOGOUT');
    return store.sessionUser(user);
  });

  // Ending a session that is already gone is not an error.
  r.route('POST', '/user/logout', (ctx) => {
    if (ctx.user && ctx.token) {
      store.endSession(ctx.token);
      realtime.dropToken(ctx.token);
    }
    return { ok: true };
  });
};

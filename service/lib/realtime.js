'use strict';
// Socket.IO server on the API host. The handshake carries auth.token (empty for
// a signed-out guest) and auth.lang. Every event a client emits is logged;
// the acknowledged asks answer { ok, msg?, ... }.

const { Server } = require('socket.io');

const LANGS = new Set(['pt-BR', 'en', 'es']);

const MSG_LANG = 'Idioma não suportado.';
const MSG_SESSION = 'Sua sessão expirou. Entre de novo.';
const MSG_BAD = 'Pedido inválido.';
const MSG_NO_LIVE = 'Esta live não existe.';
const MSG_ENDED = 'Esta live já terminou';
const MSG_SIGN_IN = 'Entre na sua conta para conversar.';
const MSG_EMPTY = 'Escreva uma mensagem.';
const MSG_TOO_LONG = 'A mensagem é longa demais.';
const MSG_PIN_RIGHTS = 'Só quem cuida da live pode fixar mensagens.';
const MSG_FORCED = 'Opa, deu um erro inesperado. Tente de novo em instantes.';

const MAX_CHAT = 500;

const liveRoom = (id) => `live:${id}`;
const userRoom = (id) => `user:${id}`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function createRealtime({ server, store, log }) {
  const io = new Server(server, {
    serveClient: false,
    transports: ['websocket', 'polling'],
  });

  io.use((socket, next) => {
    const auth = socket.handshake.auth || {};
    const entry = {
      sid: socket.id,
      token: auth.token === undefined ? null : auth.token,
      lang: auth.lang === undefined ? null : auth.lang,
      ok: false,
      userId: null,
      time: Date.now(),
    };
    const refuse = (msg) => {
      entry.error = msg;
      log.connection(entry);
      next(new Error(msg));
    };
    if (!LANGS.has(auth.lang)) return refuse(MSG_LANG);
    const token = auth.token === undefined || auth.token === null ? '' : auth.token;
    if (typeof token !== 'string') return refuse(MSG_SESSION);
    let user = null;
    if (token) {
      user = store.userByToken(token);
      if (!user) return refuse(MSG_SESSION);
    }
    entry.ok = true;
    entry.userId = user ? user.id : null;
    log.connection(entry);
    socket.data.user = user;
    socket.data.token = token;
    socket.data.lang = auth.lang;
    socket.data.entry = entry;
    socket.data.joined = new Set();
    socket.data.peeked = new Set();
    next();
  });

  io.on('connection', (socket) => {
    const { user } = socket.data;
    if (user) socket.join(userRoom(user.id));

    socket.onAny((event, ...args) => {
      const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
      log.event({
        event,
        payload: args.length <= 1 ? (args[0] === undefined ? null : args[0]) : args,
        sid: socket.id,
        userId: user ? user.id : null,
        ack: !!ack,
        time: Date.now(),
      });
      dispatch(socket, event, args[0], ack).catch((err) => {
        process.stderr.write(`[realtime] ${event}: ${err && err.stack ? err.stack : err}\n`);
      });
    });

    socket.on('disconnect', (reason) => {
      socket.data.entry.closedAt = Date.now();
      socket.data.entry.reason = reason;
    });
  });

  // ---- handlers ----------------------------------------------------------

  function liveFor(payload) {
    if (!payload || typeof payload !== 'object' || payload.liveId === undefined || payload.liveId === null) {
      return { error: MSG_BAD };
    }
    const live = store.live(payload.liveId);
    if (!live) return { error: MSG_NO_LIVE };
    if (live.status === 'ENDED') return { error: MSG_ENDED };
    return { live };
  }

  function snapshot(live) {
    return {
      live: store.liveRecord(live),
      viewers: live.viewers,
      likes: live.likes,
      chat: [],
      top: [],
      count: 0,
      pinned: null,
      goals: live.goals || [],
      isMod: false,
      muted: false,
    };
  }

  function leaveIfDone(socket, id) {
    if (!socket.data.joined.has(id) && !socket.data.peeked.has(id)) socket.leave(liveRoom(id));
  }

  const asks = {
    'live:join'(socket, payload) {
      const { live, error } = liveFor(payload);
      if (error) return { ok: false, msg: error };
      const id = String(live.id);
      socket.data.joined.add(id);
      socket.join(liveRoom(id));
      const reply = { ok: true, ...snapshot(live) };
      // Only administrators may watch unseen.
      if (payload.ghost === true && store.isAdmin(socket.data.user)) reply.ghost = true;
      return reply;
    },

    'live:peek'(socket, payload) {
      const { live, error } = liveFor(payload);
      if (error) return { ok: false, msg: error };
      const id = String(live.id);
      socket.data.peeked.add(id);
      socket.join(liveRoom(id));
      return { ok: true, live: store.liveRecord(live), viewers: live.viewers };
    },

    'live:chat'(socket, payload) {
      if (!socket.data.user) return { ok: false, msg: MSG_SIGN_IN };
      const { error } = liveFor(payload);
      if (error) return { ok: false, msg: error };
      const text = typeof payload.text === 'string' ? payload.text.trim() : '';
      if (!text) return { ok: false, msg: MSG_EMPTY };
      if (text.length > MAX_CHAT) return { ok: false, msg: MSG_TOO_LONG };
      return { ok: true, muted: false };
    },

    'live:pin'(socket, payload) {
      const { user } = socket.data;
      if (!user) return { ok: false, msg: MSG_SIGN_IN };
      const { live, error } = liveFor(payload);
      if (error) return { ok: false, msg: error };
      if (String(live.streamerId) !== String(user.id) && !store.isAdmin(user)) return { ok: false, msg: MSG_PIN_RIGHTS };
      return { ok: true };
    },
  };

  const emits = {
    'live:leave'(socket, payload) {
      if (!payload || payload.liveId == null) return;
      const id = String(payload.liveId);
      socket.data.joined.delete(id);
      leaveIfDone(socket, id);
    },
    'live:unpeek'(socket, payload) {
      if (!payload || payload.liveId == null) return;
      const id = String(payload.liveId);
      socket.data.peeked.delete(id);
      leaveIfDone(socket, id);
    },
  };

  async function dispatch(socket, event, payload, ack) {
    if (emits[event]) emits[event](socket, payload);
    if (!ack || !asks[event]) return;
    const s = store.settings;
    const delay = Number(s.delayMs && s.delayMs[event]);
    if (delay > 0) await sleep(delay);
    const forced = s.fail && s.fail[event];
    if (forced === 'noack') return;
    if (forced) {
      ack({ ok: false, msg: (forced && forced.msg) || MSG_FORCED });
      return;
    }
    if (!socket.connected) return;
    ack(asks[event](socket, payload));
  }

  // ---- control -------------------------------------------------------------

  function emit(event, payload, room) {
    if (room) {
      io.to(room).emit(event, payload);
      const members = io.sockets.adapter.rooms.get(room);
      return members ? members.size : 0;
    }
    io.emit(event, payload);
    return io.sockets.sockets.size;
  }

  // Default: drop the transport like a lost network, so clients reconnect.
  // With `packet` the server says goodbye first (Socket.IO "41").
  function disconnectAll({ packet = false } = {}) {
    const sockets = [...io.sockets.sockets.values()];
    for (const socket of sockets) {
      if (packet) socket.disconnect(true);
      else socket.conn.close();
    }
    return sockets.length;
  }

  // A signed-out token must not keep its realtime connection.
  function dropToken(token) {
    for (const socket of io.sockets.sockets.values()) {
      if (socket.data.token === token) socket.disconnect(true);
    }
  }

  function close() {
    return new Promise((resolve) => io.close(() => resolve()));
  }

  // Other route modules add or replace asks and emits of their own.
  function handleAsk(event, fn) {
    asks[event] = fn;
  }
  function handleEmit(event, fn) {
    emits[event] = fn;
  }

  return { io, emit, disconnectAll, dropToken, close, liveRoom, userRoom, handleAsk, handleEmit, liveFor };
}

module.exports = { createRealtime, LANGS };

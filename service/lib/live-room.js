'use strict';
// The room of a broadcast as viewers see it: the record, joining with the
// whole snapshot, previews, chat, pins, likes, arrivals, removals and the
// guest state in the snapshot. Used by routes/live.js, which owns the lists it shares
// (gifters, mutes, moderators, fan-club members).

const { fail, requireUser, MSG_NOT_FOUND } = require('./http');

const MSG_ENDED = 'Esta live já terminou';
const MSG_KICKED = 'O streamer tirou você desta live';
const MSG_NOT_ALLOWED = 'Esta live não está disponível para você';
const MSG_SIGN_IN = 'Entre na sua conta para conversar.';
const MSG_EMPTY = 'Escreva uma mensagem.';
const MSG_TOO_LONG = 'A mensagem é longa demais.';
const MSG_MUTED = 'Você foi silenciado nesta live';
const MSG_PIN_RIGHTS = 'Só quem cuida da live pode fixar mensagens.';
const MSG_NO_LINE = 'Essa mensagem não está mais no chat.';

const MAX_CHAT = 500;
const HISTORY = 50;

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const bodyOf = (ctx) => (isObject(ctx.body) ? ctx.body : {});

// How long a demo viewer who passes by stays in the room.
const CROWD_STAY_MS = 30000;
const CROWD_LINES = ['Que voz! 😍', 'Boa noite, gente!', 'Canta mais uma!', 'Arrasou 👏', 'Oi do Recife!', 'kkkkk', 'Amei essa'];

module.exports = function liveRoom({ r, store, realtime, isMod, isMuted, memberOf, viewerRow, top, liveOf }) {
  let st;
  let lineSeq = 0;
  const fresh = () => {
    st = {
      chat: new Map(), // live id -> lines, oldest first
      pinned: new Map(), // live id -> pinned line
      kicked: new Map(), // live id -> Set of user ids (text)
    };
  };
  fresh();
  const reset = store.reset.bind(store);
  store.reset = () => {
    reset();
    fresh();
  };

  const id = (live) => String(live.id);
  const clubOf = (live) => {
    const s = store.user(live.streamerId);
    return s ? `Fãs da ${s.nickname}` : null;
  };
  const author = (live, u) => {
    const row = viewerRow(live, u);
    return { ...row, level: u.level || 0 };
  };
  // The guest seats live in routes/guests.js.
  const guestsOf = (live) => store.guests.payload(live);
  const pushGuests = (live) => store.guests.push(live);
  const addLine = (live, line) => {
    // A line with one of the streamer's blocked words reaches only its author.
    if (line.type === 'chat' && store.hidesChat && store.hidesChat(live.streamerId, line.text)) {
      realtime.emit('live:chat', line, realtime.userRoom(line.user.id));
      return;
    }
    const list = st.chat.get(id(live)) || [];
    list.push(line);
    while (list.length > HISTORY) list.shift();
    st.chat.set(id(live), list);
    realtime.emit('live:chat', line, realtime.liveRoom(id(live)));
  };
  const chatLine = (live, u, text) => ({
    liveId: id(live),
    id: `m${++lineSeq}`,
    type: 'chat',
    text,
    user: author(live, u),
    streamer: String(u.id) === String(live.streamerId),
    mod: isMod(live, u),
  });
  const counts = (live) => realtime.emit('live:viewers', { liveId: id(live), viewers: live.viewers }, realtime.liveRoom(id(live)));
  const enteredBy = (live, u) =>
    realtime.emit('live:entered', { liveId: id(live), id: `e${++lineSeq}`, user: author(live, u) }, realtime.liveRoom(id(live)));

  // Why this user may not be in the room, or nothing.
  function refusal(live, user) {
    if (live.status === 'ENDED') return MSG_ENDED;
    const out = st.kicked.get(id(live));
    if (user && out && out.has(String(user.id))) return MSG_KICKED;
    if (user && (store.blockedBy ? store.blockedBy(live.streamerId, user.id) : false)) return MSG_NOT_ALLOWED;
    return null;
  }

  function found(payload) {
    if (!isObject(payload) || payload.liveId === undefined || payload.liveId === null) return null;
    return store.live(payload.liveId);
  }

  realtime.handleAsk('live:join', (socket, payload) => {
    const live = found(payload);
    const user = socket.data.user;
    if (!live) return { ok: false, msg: MSG_ENDED };
    const why = refusal(live, user);
    if (why) return { ok: false, msg: why };
    const ghost = payload.ghost === true && store.isAdmin(user);
    socket.data.joined.add(id(live));
    socket.join(realtime.liveRoom(id(live)));
    const rows = top(live);
    const pinned = st.pinned.get(id(live)) || null;
    const reply = {
      ok: true,
      live: store.liveRecord(live),
      viewers: live.viewers,
      likes: live.likes,
      muted: !!user && isMuted(live, user.id),
      chat: (st.chat.get(id(live)) || []).map((l) => ({ ...l })),
      top: rows,
      count: rows.length,
      pinned,
      goals: [],
      isMod: isMod(live, user),
      club: clubOf(live),
      guests: guestsOf(live),
      fx: { filter: 'none', sticker: 'none', fit: 'cover', faces: [] },
    };
    const member = user ? memberOf(live.streamerId, user.id) : null;
    if (member) reply.member = member;
    if (user && String(user.id) === String(live.streamerId)) {
      reply.guestRequests = store.guests.requestList(live);
    }
    if (store.battleJoin) Object.assign(reply, store.battleJoin(id(live), guestsOf));
    if (ghost) reply.ghost = true;
    else if (user && String(user.id) !== String(live.streamerId)) {
      enteredBy(live, user);
      counts(live);
    }
    return reply;
  });

  realtime.handleAsk('live:peek', (socket, payload) => {
    const live = found(payload);
    if (!live) return { ok: false, msg: MSG_ENDED };
    const why = refusal(live, socket.data.user);
    if (why) return { ok: false, msg: why };
    socket.data.peeked.add(id(live));
    socket.join(realtime.liveRoom(id(live)));
    return { ok: true, live: store.liveRecord(live), viewers: live.viewers, fx: { filter: 'none', sticker: 'none', fit: 'cover', faces: [] } };
  });

  realtime.handleAsk('live:chat', (socket, payload) => {
    const user = socket.data.user;
    if (!user) return { ok: false, msg: MSG_SIGN_IN };
    const live = found(payload);
    if (!live || live.status === 'ENDED') return { ok: false, msg: MSG_ENDED };
    const text = typeof payload.text === 'string' ? payload.text.trim() : '';
    if (!text) return { ok: false, msg: MSG_EMPTY };
    if (text.length > MAX_CHAT) return { ok: false, msg: MSG_TOO_LONG };
    if (isMuted(live, user.id)) return { ok: false, muted: true, msg: MSG_MUTED };
    addLine(live, chatLine(live, user, text));
    return { ok: true, muted: false };
  });

  realtime.handleAsk('live:pin', (socket, payload) => {
    const user = socket.data.user;
    if (!user) return { ok: false, msg: MSG_SIGN_IN };
    const live = found(payload);
    if (!live || live.status === 'ENDED') return { ok: false, msg: MSG_ENDED };
    if (String(live.streamerId) !== String(user.id) && !isMod(live, user) && !store.isAdmin(user)) {
      return { ok: false, msg: MSG_PIN_RIGHTS };
    }
    let pinned = null;
    if (payload.messageId !== undefined && payload.messageId !== null) {
      const line = (st.chat.get(id(live)) || []).find((l) => l.id === String(payload.messageId));
      if (!line) return { ok: false, msg: MSG_NO_LINE };
      pinned = { id: line.id, text: line.text, user: line.user };
      st.pinned.set(id(live), pinned);
    } else {
      st.pinned.delete(id(live));
    }
    realtime.emit('live:pinned', { liveId: id(live), pinned }, realtime.liveRoom(id(live)));
    return { ok: true };
  });

  realtime.handleEmit('live:like', (socket, payload) => {
    const live = found(payload);
    const count = isObject(payload) ? Math.floor(Number(payload.count)) : 0;
    if (!live || live.status === 'ENDED' || !(count > 0) || count > 1000) return;
    live.likes = (Number(live.likes) || 0) + count;
    realtime.emit('live:likes', { liveId: id(live), added: count, likes: live.likes }, realtime.liveRoom(id(live)));
  });

  r.route('GET', '/live/:id', (ctx) => {
    requireUser(ctx);
    const live = store.live(ctx.params.id);
    if (!live) throw fail(404, MSG_NOT_FOUND);
    if (store.settings.liveNotMap) return [store.liveRecord(live)];
    return store.liveRecord(live);
  });

  // ---- demo crowd --------------------------------------------------------

  // Chats, likes and arrivals of demo viewers in every broadcast someone is
  // in, at the rates of the `crowd` setting (per second).
  const carry = new Map();
  // A demo viewer who comes in is counted while there, as a real one is, so
  // the count and its peak follow the people passing by.
  const passBy = (live, u) => {
    live.viewers = (Number(live.viewers) || 0) + 1;
    counts(live);
    enteredBy(live, u);
    setTimeout(() => {
      if (store.live(id(live)) !== live || live.status === 'ENDED') return;
      live.viewers = Math.max(0, (Number(live.viewers) || 0) - 1);
      counts(live);
    }, CROWD_STAY_MS).unref();
  };
  const crowdTick = () => {
    const rates = store.settings.crowd;
    if (!isObject(rates)) return;
    const viewers = [...store.users.values()].filter((u) => u.id >= 300);
    if (!viewers.length) return;
    for (const live of store.onAir()) {
      const members = realtime.io.sockets.adapter.rooms.get(realtime.liveRoom(id(live)));
      if (!members || !members.size) continue;
      const c = carry.get(id(live)) || { lines: 0, likes: 0, entries: 0 };
      c.lines += (Number(rates.lines) || 0) / 10;
      c.likes += (Number(rates.likes) || 0) / 10;
      c.entries += (Number(rates.entries) || 0) / 10;
      const pick = () => viewers[Math.floor(Math.random() * viewers.length)];
      for (; c.lines >= 1; c.lines -= 1) addLine(live, chatLine(live, pick(), CROWD_LINES[lineSeq % CROWD_LINES.length]));
      if (c.likes >= 1) {
        const added = Math.floor(c.likes);
        c.likes -= added;
        live.likes = (Number(live.likes) || 0) + added;
        realtime.emit('live:likes', { liveId: id(live), added, likes: live.likes }, realtime.liveRoom(id(live)));
      }
      for (; c.entries >= 1; c.entries -= 1) passBy(live, pick());
      carry.set(id(live), c);
    }
  };
  if (process.env.TAMVO_DEMO_CROWD === '1' && !isObject(store.settings.crowd)) {
    store.settings.crowd = { lines: 1, likes: 4, entries: 0.2 };
    const reset2 = store.reset.bind(store);
    store.reset = () => {
      reset2();
      store.settings.crowd = { lines: 1, likes: 4, entries: 0.2 };
    };
  }
  setInterval(crowdTick, 100).unref();

  // The studio's scripted viewers act through these.
  store.rooms = {
    entered: enteredBy,
    counts,
    pushGuests,
    chat(live, u, text) {
      const line = chatLine(live, u, text);
      addLine(live, line);
      return line;
    },
  };

  return {
    // A removed user is told and cannot come back into this broadcast.
    kicked(live, userId) {
      if (!st.kicked.has(id(live))) st.kicked.set(id(live), new Set());
      st.kicked.get(id(live)).add(String(userId));
      store.guests.unseat(live, userId);
      realtime.emit('live:kicked', { liveId: id(live), blocked: false }, realtime.userRoom(userId));
    },
  };
};

'use strict';
// Direct messages, the activity feed and the support inbox, with their
// realtime events. Takes over the chat paths the share sheet used to find in
// social.js and reads the follow and block graph through store.social.
//
// Requests: a conversation between people who do not both follow each other
// starts as a request of whoever wrote first; the requester may send LIMIT
// messages ("limited", then "waiting") until the other accepts (or answers);
// a declined request or a block closes it ("blocked").
//
// Realtime: "chat:message" to each member's room (`mine` per member, `alert`
// off while that member has the conversation open), "chat:read",
// "chat:typing" relayed from the client's own event, "chat:changed" on
// accept, decline and block; "activity:unread" when likes and follows arrive;
// "inbox:changed" to the administrators.

const { fail, requireUser, bytes } = require('../http');
const demo = require('../chat-demo');

const PAGE = 40;
const LIMIT = 3;
const ACTIVITY_PAGE = 20;
const INBOX_PAGE = 30;
const WINDOW_MS = 24 * 3600 * 1000;

const MSG_NO_CHAT = 'Conversa não encontrada.';
const MSG_CANNOT_SEND = 'Você ainda não pode enviar mensagens nesta conversa.';
const MSG_EMPTY_TEXT = 'Escreva a mensagem.';
const MSG_TOO_LONG = 'A mensagem pode ter até 1000 caracteres.';
const MSG_BLOCKED = 'Vocês não podem interagir porque um bloqueou o outro.';
const MSG_NO_USER = 'Não encontramos esta pessoa.';
const MSG_SELF = 'Você não pode conversar consigo mesmo.';
const MSG_ADMIN = 'Só administradores podem fazer isso.';
const MSG_NO_INBOX = 'Conversa não encontrada.';
const MSG_WINDOW = 'Já passaram 24 horas desde a última mensagem desta pessoa.';

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const same = (a, b) => String(a) === String(b);
const empty = () => bytes(204, Buffer.alloc(0), 'application/json');

module.exports = function chatRoutes(r, { store, realtime }) {
  let s = demo.fresh(store);
  const reset = store.reset.bind(store);
  store.reset = () => {
    reset();
    s = demo.fresh(store);
  };
  const graph = () => store.social;

  // ---- direct conversations ---------------------------------------------

  const member = (c, u) => c.members.some((m) => same(m, u.id));
  const otherId = (c, me) => c.members.find((m) => !same(m, me.id));
  const find = (ctx, me) => {
    const c = s.chats.find((x) => x.id === ctx.params.id && member(x, me));
    if (!c) throw fail(404, MSG_NO_CHAT);
    return c;
  };
  const visible = (c, me) => c.messages.filter((m) => m.seq > (c.hidden[me.id] || 0));
  const mutual = (a, b) => graph().follows(a, b) && graph().follows(b, a);

  function stateOf(c, me) {
    const o = otherId(c, me);
    if (graph().eitherBlocked(me.id, o)) return { state: 'blocked' };
    if (c.accepted || mutual(me.id, o) || !c.requestFrom) return {};
    if (same(c.requestFrom, me.id)) {
      if (c.declined) return { state: 'blocked' };
      const left = LIMIT - c.messages.filter((m) => same(m.fromId, me.id)).length;
      return left > 0 ? { state: 'limited', left } : { state: 'waiting' };
    }
    return c.declined ? {} : { needsAnswer: true };
  }

  const textOf = (m) => m.text.replace(/\{api\}/g, store.baseUrl);
  function messageFor(m, me) {
    return { id: m.id, text: textOf(m), mine: same(m.fromId, me.id), at: m.at };
  }

  function unreadOf(c, me) {
    const since = c.readAt[me.id] || '';
    return visible(c, me).filter((m) => !same(m.fromId, me.id) && m.at > since).length;
  }

  function conversation(c, me) {
    const st = stateOf(c, me);
    const mine = visible(c, me);
    const last = mine[mine.length - 1];
    const rec = {
      id: c.id,
      other: store.userSummary(store.user(otherId(c, me))),
      ...st,
      canSend: st.state !== 'blocked' && st.state !== 'waiting',
      otherReadAt: c.readAt[otherId(c, me)] || null,
      unread: unreadOf(c, me),
    };
    if (last) rec.last = { text: textOf(last), mine: same(last.fromId, me.id), at: last.at };
    return rec;
  }

  const isRequestFor = (c, me) => !!stateOf(c, me).needsAnswer;
  const listed = (me) =>
    s.chats
      .filter((c) => member(c, me) && store.user(otherId(c, me)) && visible(c, me).length > 0)
      .sort((a, b) => String(b.messages[b.messages.length - 1].at).localeCompare(a.messages[a.messages.length - 1].at));

  const page = (c, me, before) => {
    let list = visible(c, me);
    if (before !== undefined) {
      const at = list.findIndex((m) => m.id === String(before));
      list = at < 0 ? [] : list.slice(0, at);
    }
    return list.slice(-PAGE).reverse().map((m) => messageFor(m, me));
  };
  const whole = (c, me) => ({ conversation: conversation(c, me), messages: page(c, me) });

  function openBy(userId, cid) {
    const members = realtime.io.sockets.adapter.rooms.get(realtime.userRoom(userId));
    if (!members) return false;
    for (const sid of members) {
      const socket = realtime.io.sockets.sockets.get(sid);
      if (socket && socket.data.chatOpen === cid) return true;
    }
    return false;
  }

  function deliver(c, m) {
    const from = store.user(m.fromId);
    for (const id of c.members) {
      const u = store.user(id);
      if (!u) continue;
      realtime.emit(
        'chat:message',
        {
          conversationId: c.id,
          message: messageFor(m, u),
          alert: !same(id, m.fromId) && !openBy(id, c.id),
          from: { nickname: from.nickname, pictureUrl: store.pictureUrl(from.picture) },
        },
        realtime.userRoom(id),
      );
    }
  }
  const changed = (c) => {
    for (const id of c.members) realtime.emit('chat:changed', { conversationId: c.id }, realtime.userRoom(id));
  };

  // Adds a message from `from`; sending into a request one must answer accepts it.
  function post(c, from, text) {
    if (stateOf(c, from).needsAnswer) c.accepted = true;
    if (!c.requestFrom && !c.accepted && !mutual(c.members[0], c.members[1])) c.requestFrom = from.id;
    const m = { id: `m${s.nextMessage++}`, seq: s.nextMessage, fromId: from.id, text, at: new Date().toISOString() };
    c.messages.push(m);
    deliver(c, m);
    return m;
  }

  r.route('GET', '/chat', (ctx) => {
    const me = requireUser(ctx);
    const all = listed(me);
    return {
      rows: all.filter((c) => !isRequestFor(c, me)).map((c) => conversation(c, me)),
      requests: all.filter((c) => isRequestFor(c, me)).map((c) => conversation(c, me)),
    };
  });
  r.route('GET', '/chat/bubbles', (ctx) => {
    const me = requireUser(ctx);
    const rows = graph()
      .followingOf(me.id)
      .map((id) => store.user(id))
      .filter(Boolean)
      .map((u) => store.userSummary(u));
    return { rows };
  });
  r.route('GET', '/chat/unread', (ctx) => {
    const me = requireUser(ctx);
    return { unread: listed(me).reduce((n, c) => n + unreadOf(c, me), 0) };
  });
  r.route('POST', '/chat/with/:id', (ctx) => {
    const me = requireUser(ctx);
    const u = store.user(ctx.params.id);
    if (!u) throw fail(404, MSG_NO_USER);
    if (same(u.id, me.id)) throw fail(400, MSG_SELF);
    if (graph().eitherBlocked(me.id, u.id)) throw fail(403, MSG_BLOCKED);
    let c = s.chats.find((x) => member(x, me) && member(x, u));
    if (!c) {
      c = demo.chat(`c${s.nextChat++}`, [me.id, u.id]);
      s.chats.push(c);
    }
    return whole(c, me);
  });
  r.route('GET', '/chat/:id', (ctx) => {
    const me = requireUser(ctx);
    return whole(find(ctx, me), me);
  });
  r.route('GET', '/chat/:id/messages', (ctx) => {
    const me = requireUser(ctx);
    return { rows: page(find(ctx, me), me, ctx.query.before === undefined ? '' : ctx.query.before) };
  });
  r.route('POST', '/chat/:id/messages', (ctx) => {
    const me = requireUser(ctx);
    const c = find(ctx, me);
    if (!conversation(c, me).canSend) throw fail(403, MSG_CANNOT_SEND);
    const text = isObject(ctx.body) && typeof ctx.body.text === 'string' ? ctx.body.text : '';
    if (!text.trim()) throw fail(400, MSG_EMPTY_TEXT);
    if ([...text].length > 1000) throw fail(400, MSG_TOO_LONG);
    const m = post(c, me, text);
    return { message: messageFor(m, me), conversation: conversation(c, me) };
  });
  r.route('POST', '/chat/:id/read', (ctx) => {
    const me = requireUser(ctx);
    const c = find(ctx, me);
    const readAt = new Date().toISOString();
    c.readAt[me.id] = readAt;
    for (const id of c.members) {
      realtime.emit('chat:read', { conversationId: c.id, mine: same(id, me.id), readAt }, realtime.userRoom(id));
    }
    return empty();
  });
  r.route('POST', '/chat/:id/accept', (ctx) => {
    const me = requireUser(ctx);
    const c = find(ctx, me);
    c.accepted = true;
    c.declined = false;
    changed(c);
    return { conversation: conversation(c, me) };
  });
  r.route('POST', '/chat/:id/decline', (ctx) => {
    const me = requireUser(ctx);
    const c = find(ctx, me);
    if (!same(c.requestFrom, me.id)) c.declined = true;
    c.hidden[me.id] = c.messages.length ? c.messages[c.messages.length - 1].seq : 0;
    changed(c);
    return empty();
  });
  r.route('DELETE', '/chat/:id', (ctx) => {
    const me = requireUser(ctx);
    const c = find(ctx, me);
    c.hidden[me.id] = c.messages.length ? c.messages[c.messages.length - 1].seq : 0;
    return { ok: true };
  });

  // A block closes their conversation; both sides hear of it.
  r.wrap('POST', '/user/:id/block', (previous) => async (ctx) => {
    const reply = await previous(ctx);
    const me = ctx.user;
    for (const c of s.chats) if (me && member(c, me) && c.members.some((m) => same(m, ctx.params.id))) changed(c);
    return reply;
  });

  realtime.handleEmit('chat:open', (socket, p) => {
    socket.data.chatOpen = isObject(p) && p.conversationId != null ? String(p.conversationId) : null;
  });
  realtime.handleEmit('chat:close', (socket) => {
    socket.data.chatOpen = null;
  });
  realtime.handleEmit('chat:typing', (socket, p) => {
    const me = socket.data.user;
    if (!me || !isObject(p)) return;
    const c = s.chats.find((x) => x.id === String(p.conversationId) && member(x, me));
    if (c) realtime.emit('chat:typing', { conversationId: c.id }, realtime.userRoom(otherId(c, me)));
  });

  // ---- activity -------------------------------------------------------------

  const activityOf = (me) => s.activity.filter((a) => same(a.ownerId, me.id)).sort((a, b) => b.at.localeCompare(a.at));
  const activityUnread = (me) => activityOf(me).filter((a) => !a.seen).length;
  const activityRecord = (a, me) => {
    const rec = { id: a.id, type: a.type, actor: store.userSummary(store.user(a.actorId)), at: a.at, seen: !!a.seen };
    const v = a.videoId ? store.video(a.videoId) : null;
    if (v) rec.video = { id: v.id, coverUrl: store.pictureUrl(v.cover) };
    if (a.type === 'LIKE') rec.others = a.others || 0;
    if (a.type === 'COMMENT') Object.assign(rec, { text: a.text, commentId: a.commentId });
    if (a.type === 'FOLLOW') rec.isFollowing = graph().follows(me.id, a.actorId);
    return rec;
  };
  function addActivity(ownerId, entry) {
    s.activity.push({ id: `a${s.nextActivity++}`, ownerId, at: new Date().toISOString(), seen: false, ...entry });
    const owner = store.user(ownerId);
    if (owner) realtime.emit('activity:unread', { unread: activityUnread(owner) }, realtime.userRoom(ownerId));
  }

  r.route('GET', '/activity', (ctx) => {
    const me = requireUser(ctx);
    let all = activityOf(me);
    if (ctx.query.before !== undefined) all = all.filter((a) => a.at < String(ctx.query.before));
    return { rows: all.slice(0, ACTIVITY_PAGE).map((a) => activityRecord(a, me)), more: all.length > ACTIVITY_PAGE };
  });
  r.route('GET', '/activity/unread', (ctx) => ({ unread: activityUnread(requireUser(ctx)) }));
  r.route('POST', '/activity/seen', (ctx) => {
    const me = requireUser(ctx);
    for (const a of activityOf(me)) a.seen = true;
    realtime.emit('activity:unread', { unread: 0 }, realtime.userRoom(me.id));
    return { unread: 0 };
  });
  r.route('POST', '/activity/:id/seen', (ctx) => {
    const me = requireUser(ctx);
    const a = activityOf(me).find((x) => x.id === ctx.params.id);
    if (a) a.seen = true;
    return { unread: activityUnread(me) };
  });
  r.wrap('POST', '/user/:id/follow', (previous) => async (ctx) => {
    const had = ctx.user && graph().follows(ctx.user.id, ctx.params.id);
    const reply = await previous(ctx);
    if (!had) addActivity(ctx.params.id, { type: 'FOLLOW', actorId: ctx.user.id });
    return reply;
  });
  r.wrap('POST', '/video/:id/like', (previous) => async (ctx) => {
    const v = store.video(ctx.params.id);
    const had = v && v.likedBy && ctx.user && v.likedBy.has(String(ctx.user.id));
    const reply = await previous(ctx);
    if (v && !had && !same(v.authorId, ctx.user.id)) addActivity(v.authorId, { type: 'LIKE', actorId: ctx.user.id, videoId: v.id, others: 0 });
    return reply;
  });

  // ---- support inbox (administrators) ------------------------------------

  const requireAdmin = (ctx) => {
    const u = requireUser(ctx);
    if (!store.isAdmin(u)) throw fail(403, MSG_ADMIN);
    return u;
  };
  const inboxUnread = () => s.inbox.filter((c) => c.unread > 0).length;
  const lastOf = (c) => c.messages[c.messages.length - 1];
  const lastIn = (c) => [...c.messages].reverse().find((m) => m.direction !== 'OUT');
  function inboxRecord(c) {
    const last = lastOf(c);
    const rec = {
      id: c.id,
      channel: c.channel,
      name: c.name,
      username: c.username,
      externalId: c.externalId,
      unread: c.unread,
      lastText: last ? last.text : '',
      lastAt: last ? last.createdAt : null,
      subject: c.subject || null,
    };
    if (c.userId && store.user(c.userId)) {
      const u = store.user(c.userId);
      rec.user = { id: u.id, username: u.username, nickname: u.nickname };
    }
    if (c.channel === 'EMAIL') rec.canReply = true;
    else {
      const incoming = lastIn(c);
      const until = incoming ? Date.parse(incoming.createdAt) + WINDOW_MS : 0;
      rec.canReply = until > Date.now();
      if (incoming) rec.replyUntil = new Date(until).toISOString();
    }
    return rec;
  }
  const inboxMessage = (m) => {
    const rec = { ...m };
    if (m.senderId && store.user(m.senderId)) rec.sender = { nickname: store.user(m.senderId).nickname };
    delete rec.senderId;
    return rec;
  };
  const byLast = () => [...s.inbox].sort((a, b) => String(lastOf(b).createdAt).localeCompare(lastOf(a).createdAt));
  function inboxChanged(c, messageId) {
    const payload = { unread: inboxUnread(), conversationId: c.id };
    if (messageId) payload.messageId = messageId;
    for (const u of store.users.values()) if (store.isAdmin(u)) realtime.emit('inbox:changed', payload, realtime.userRoom(u.id));
  }
  const findInbox = (id) => {
    const c = s.inbox.find((x) => x.id === String(id));
    if (!c) throw fail(404, MSG_NO_INBOX);
    return c;
  };

  r.route('GET', '/inbox/unread', (ctx) => {
    requireAdmin(ctx);
    return { unread: inboxUnread() };
  });
  r.route('GET', '/inbox', (ctx) => {
    requireAdmin(ctx);
    const q = ctx.query;
    let all = byLast();
    if (q.unread === '1') all = all.filter((c) => c.unread > 0);
    else if (q.channel) all = all.filter((c) => c.channel === q.channel);
    if (q.search) {
      const needle = String(q.search).toLowerCase();
      all = all.filter((c) =>
        [c.name, c.username, c.externalId, ...c.messages.map((m) => m.text)].some((t) => String(t || '').toLowerCase().includes(needle)),
      );
    }
    if (q.before !== undefined) all = all.filter((c) => lastOf(c).createdAt < String(q.before));
    return { items: all.slice(0, INBOX_PAGE).map(inboxRecord), unread: inboxUnread() };
  });
  r.route('GET', '/inbox/:id', (ctx) => {
    requireAdmin(ctx);
    const c = findInbox(ctx.params.id);
    let list = c.messages;
    if (ctx.query.before !== undefined) list = list.filter((m) => m.createdAt < String(ctx.query.before));
    else if (c.unread > 0) {
      c.unread = 0;
      inboxChanged(c);
    }
    return {
      conversation: inboxRecord(c),
      messages: list.slice(-INBOX_PAGE).map(inboxMessage),
      more: list.length > INBOX_PAGE,
    };
  });
  r.route('POST', '/inbox/:id/messages', (ctx) => {
    const me = requireAdmin(ctx);
    const c = findInbox(ctx.params.id);
    const text = isObject(ctx.body) && typeof ctx.body.text === 'string' ? ctx.body.text.trim() : '';
    if (!text) throw fail(400, MSG_EMPTY_TEXT);
    if (!inboxRecord(c).canReply) throw fail(400, MSG_WINDOW);
    const failure = store.settings.inboxSendFails;
    const m = {
      id: `im${s.nextInbox++}`,
      direction: 'OUT',
      kind: 'text',
      text,
      status: failure ? 'FAILED' : 'SENT',
      senderId: me.id,
      createdAt: new Date().toISOString(),
    };
    if (failure) m.error = typeof failure === 'string' ? failure : 'O canal recusou a mensagem.';
    c.messages.push(m);
    inboxChanged(c, m.id);
    return { message: inboxMessage(m), conversation: inboxRecord(c) };
  });

  // Test hook: a message arrives from an outside channel, into a conversation
  // given by id or a new one for that contact.
  r.route(
    'POST',
    '/__test/inbox',
    (ctx) => {
      const b = isObject(ctx.body) ? ctx.body : {};
      let c = b.conversationId ? s.inbox.find((x) => x.id === String(b.conversationId)) : null;
      if (!c) {
        c = demo.inboxConversation(`i${s.nextInbox++}`, b.channel || 'WHATSAPP', b.name || '', b.externalId || '5511999990000', []);
        s.inbox.push(c);
      }
      const m = {
        id: `im${s.nextInbox++}`,
        direction: 'IN',
        kind: b.kind || 'text',
        text: typeof b.text === 'string' ? b.text : '',
        subject: b.subject,
        createdAt: new Date().toISOString(),
      };
      c.messages.push(m);
      c.unread += 1;
      inboxChanged(c, m.id);
      return { ok: true, conversationId: c.id, messageId: m.id };
    },
    { unlogged: true },
  );

  // Test hooks: another user writes, or something happens to one's videos.
  r.route(
    'POST',
    '/__test/activity',
    (ctx) => {
      const b = isObject(ctx.body) ? ctx.body : {};
      addActivity(b.ownerId, { type: b.type || 'COMMENT', actorId: b.actorId, videoId: b.videoId, text: b.text, commentId: b.commentId, others: b.others });
      return { ok: true };
    },
    { unlogged: true },
  );
};

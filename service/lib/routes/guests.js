'use strict';
// Guest seats: each broadcast's guest state, pushed whole as `live:guests` on
// every change; requests, invitations, answers, the layout, both forms of the
// media call, heartbeats and removal (also for guests whose heartbeats
// stopped). Test controls under /__test/guests/ script the other side: viewers
// that ask, answer, sit with a generated stream (picture and a tone, or
// silence), go away, reconnect and leave, and a streamer that answers,
// invites, withholds, changes the layout and removes.

const { fail, requireUser, MSG_NOT_FOUND } = require('../http');

const MSG_ENDED = 'Esta live já terminou.';
const MSG_NOT_HOST = 'Só quem faz a live pode fazer isso.';
const MSG_NO_SEAT = 'Essa pessoa não está na janelinha.';
const MSG_NO_REQUEST = 'Esse pedido não está mais esperando.';
const MSG_NO_INVITE = 'Esse convite expirou.';
const MSG_OWN_LIVE = 'Você já está na sua própria live.';
const MSG_FULL = 'Não há mais lugar nas janelinhas.';
const MSG_BAD_LAYOUT = 'Esse formato não existe.';
const MSG_NOT_SEATED = 'Você não está na janelinha.';
const MSG_NO_USER = 'Essa pessoa não existe.';

const LAYOUTS = ['SOLO', 'SIDE', 'GRID2', 'GRID4', 'GRID6', 'GRID9', 'TALK'];
const SEATS = 8;
const KBPS = { full: 1500, half: 500, quad: 300, small: 120, audio: 32 };
// How many guests each layout admits, and the tier guests and streamer send at.
const MAX = { SOLO: 4, SIDE: 4, GRID2: 1, GRID4: 3, GRID6: 5, GRID9: 8, TALK: SEATS - 1 };
const GUEST_TIER = { SOLO: 'small', SIDE: 'small', GRID2: 'half', GRID4: 'quad', GRID6: 'small', GRID9: 'small', TALK: 'off' };
const HOST_TIER = { SOLO: 'full', SIDE: 'full', GRID2: 'half', GRID4: 'quad', GRID6: 'quad', GRID9: 'small', TALK: 'off' };
const BEAT_TIMEOUT_MS = 60000;

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const bodyOf = (ctx) => (isObject(ctx.body) ? ctx.body : {});

module.exports = function guestRoutes(r, { store, realtime }) {
  let lives = new Map(); // live id -> seat state
  const reset = store.reset.bind(store);
  store.reset = () => {
    for (const [liveId, g] of lives) for (const uid of g.seats.keys()) stopFeed(liveId, uid);
    reset();
    lives = new Map();
  };

  const id = (live) => String(live.id);
  const isHost = (live, u) => !!u && String(live.streamerId) === String(u.id);
  const hub = () => store.mediaHub;
  const stopFeed = (liveId, uid) => hub() && hub().closeFeed(liveId, `guest:${uid}`);

  function stateOf(live) {
    let g = lives.get(id(live));
    if (!g) {
      g = {
        layout: 'SOLO',
        host: { mic: true, cam: true, away: false, reconnecting: false, coins: 0 },
        seats: new Map(), // user id -> seat, in seat order
        requests: new Map(), // user id -> request record
        invites: new Set(), // user ids invited and not answered
      };
      lives.set(id(live), g);
    }
    return g;
  }

  const onAir = (liveId) => {
    const live = store.live(liveId);
    if (!live) throw fail(404, MSG_NOT_FOUND);
    if (live.status === 'ENDED') throw fail(410, MSG_ENDED);
    return live;
  };
  const hostOnly = (live, u) => {
    if (!isHost(live, u)) throw fail(403, MSG_NOT_HOST);
  };
  const summary = (u) => ({ id: u.id, nickname: u.nickname, username: u.username, pictureUrl: store.pictureUrl(u.picture) });

  // What the others see of a seat: on-air flags follow the guest's own
  // choice, what the streamer allows and the layout.
  function entryOf(g, s) {
    const talk = g.layout === 'TALK';
    const cam = s.ownCam && s.hostCam && !talk && !s.away;
    return {
      user: { ...summary(s.user), canGift: true },
      status: s.status,
      mic: s.ownMic && s.hostMic && !s.away,
      cam,
      ownCam: s.ownCam,
      hostMic: s.hostMic,
      hostCam: s.hostCam,
      limited: false,
      tier: cam ? GUEST_TIER[g.layout] : 'off',
      rev: s.rev,
      away: s.away,
      reconnecting: s.reconnecting,
      coins: s.coins,
    };
  }

  function payload(live) {
    const g = stateOf(live);
    return {
      liveId: id(live),
      layout: g.layout,
      host: { tier: g.host.cam ? HOST_TIER[g.layout] : 'off', ...g.host },
      guests: [...g.seats.values()].map((s) => entryOf(g, s)),
      kbps: { ...KBPS },
      max: MAX[g.layout],
      seats: SEATS,
    };
  }
  const requestList = (live) => [...stateOf(live).requests.values()].map((q) => ({ user: summary(q.user) }));
  const push = (live) => realtime.emit('live:guests', payload(live), realtime.liveRoom(id(live)));
  const pushRequests = (live) =>
    realtime.emit('live:guestRequests', { liveId: id(live), requests: requestList(live) }, realtime.userRoom(live.streamerId));
  const toUser = (uid, event, body) => realtime.emit(event, body, realtime.userRoom(uid));

  function seat(live, u, { scripted = false } = {}) {
    const g = stateOf(live);
    g.requests.delete(String(u.id));
    g.invites.delete(String(u.id));
    if (!g.seats.has(String(u.id))) {
      g.seats.set(String(u.id), {
        user: u,
        status: 'PENDING',
        ownMic: true,
        ownCam: true,
        hostMic: true,
        hostCam: true,
        rev: 0,
        away: false,
        reconnecting: false,
        coins: 0,
        scripted,
        beating: true,
        lastBeat: Date.now(),
      });
    }
    return g.seats.get(String(u.id));
  }

  function unseat(live, uid) {
    const g = stateOf(live);
    const had = g.seats.delete(String(uid));
    if (had) stopFeed(id(live), uid);
    return had;
  }

  // ---- the calls -------------------------------------------------------------

  const ops = {
    request(live, u) {
      if (isHost(live, u)) throw fail(400, MSG_OWN_LIVE);
      const g = stateOf(live);
      if (g.seats.has(String(u.id))) return { status: 'ACCEPTED' };
      const preset = store.settings.seatReply;
      if (preset === 'ACCEPTED') {
        seat(live, u);
        push(live);
        return { status: 'ACCEPTED' };
      }
      if (typeof preset === 'string' && preset !== 'REQUESTED') return { status: preset };
      g.requests.set(String(u.id), { user: u, at: Date.now() });
      pushRequests(live);
      return { status: 'REQUESTED' };
    },
    // Withdraws a request, refuses an invitation or gives up the seat.
    leave(live, u) {
      const g = stateOf(live);
      if (g.requests.delete(String(u.id))) pushRequests(live);
      g.invites.delete(String(u.id));
      if (unseat(live, u.id)) push(live);
      return { ok: true };
    },
    answer(live, u, accept) {
      const g = stateOf(live);
      if (!g.invites.has(String(u.id))) {
        if (accept) throw fail(404, MSG_NO_INVITE);
        return { status: 'DECLINED' };
      }
      g.invites.delete(String(u.id));
      if (!accept) {
        toUser(live.streamerId, 'live:guestDeclined', { liveId: id(live), user: summary(u) });
        return { status: 'DECLINED' };
      }
      if (g.seats.size >= MAX[g.layout] && g.layout !== 'SOLO') throw fail(409, MSG_FULL);
      seat(live, u);
      push(live);
      return { status: 'ACCEPTED' };
    },
    accept(live, host, uid) {
      hostOnly(live, host);
      const g = stateOf(live);
      const q = g.requests.get(String(uid));
      if (!q) throw fail(404, MSG_NO_REQUEST);
      if (g.seats.size >= MAX[g.layout] && g.layout !== 'SOLO') throw fail(409, MSG_FULL);
      seat(live, q.user);
      pushRequests(live);
      toUser(uid, 'live:guestAccepted', { liveId: id(live) });
      push(live);
      return payload(live);
    },
    decline(live, host, uid) {
      hostOnly(live, host);
      const g = stateOf(live);
      if (!g.requests.delete(String(uid))) throw fail(404, MSG_NO_REQUEST);
      pushRequests(live);
      toUser(uid, 'live:guestDeclined', { liveId: id(live) });
      return payload(live);
    },
    invite(live, host, uid) {
      hostOnly(live, host);
      const u = store.user(uid);
      if (!u) throw fail(404, MSG_NO_USER);
      if (isHost(live, u)) throw fail(400, MSG_OWN_LIVE);
      stateOf(live).invites.add(String(u.id));
      toUser(u.id, 'live:guestInvite', { liveId: id(live), streamer: summary(store.user(live.streamerId)) });
      return { ok: true };
    },
    // The streamer and the broadcast's moderators take a guest off its seat.
    remove(live, host, uid, away = false) {
      if (host && !(store.isLiveModerator && store.isLiveModerator(live, host))) hostOnly(live, host);
      if (!unseat(live, uid)) throw fail(404, MSG_NO_SEAT);
      toUser(uid, 'live:guestRemoved', { liveId: id(live), away });
      push(live);
      return payload(live);
    },
    layout(live, host, layout) {
      hostOnly(live, host);
      if (!LAYOUTS.includes(layout)) throw fail(400, MSG_BAD_LAYOUT);
      stateOf(live).layout = layout;
      push(live);
      return payload(live);
    },
    // The streamer's own flags, a guest's own flags, or (streamer only)
    // what a guest is allowed.
    media(live, u, body) {
      const g = stateOf(live);
      const flag = (k) => (typeof body[k] === 'boolean' ? body[k] : undefined);
      const target = body.UserId ?? body.userId;
      if (target !== undefined && target !== null) {
        hostOnly(live, u);
        const s = g.seats.get(String(target));
        if (!s) throw fail(404, MSG_NO_SEAT);
        if (flag('mic') !== undefined) s.hostMic = flag('mic');
        if (flag('cam') !== undefined) s.hostCam = flag('cam');
      } else if (isHost(live, u)) {
        for (const k of ['mic', 'cam', 'away', 'reconnecting']) if (flag(k) !== undefined) g.host[k] = flag(k);
      } else {
        const s = g.seats.get(String(u.id));
        if (!s) throw fail(404, MSG_NOT_SEATED);
        if (flag('mic') !== undefined) s.ownMic = flag('mic');
        if (flag('cam') !== undefined) s.ownCam = flag('cam');
        if (flag('away') !== undefined) s.away = flag('away');
        if (flag('reconnecting') !== undefined) s.reconnecting = flag('reconnecting');
      }
      push(live);
      return payload(live);
    },
    // A seated guest published anew: receivers reconnect on the new rev.
    published(live, u) {
      const s = stateOf(live).seats.get(String(u.id));
      if (!s) return;
      s.status = 'ACTIVE';
      s.rev += 1;
      s.reconnecting = false;
      s.lastBeat = Date.now();
      push(live);
    },
    heartbeat(live, u) {
      const s = stateOf(live).seats.get(String(u.id));
      if (!s) return { status: 'LEFT' };
      s.lastBeat = Date.now();
      return { status: s.status };
    },
  };

  // Seats whose heartbeats stopped are given back, the guest told it was away.
  const sweep = () => {
    const timeout = Number(store.settings.guestBeatTimeoutMs) || BEAT_TIMEOUT_MS;
    const now = Date.now();
    for (const [liveId, g] of lives) {
      const live = store.live(liveId);
      if (!live) continue;
      for (const [uid, s] of [...g.seats]) {
        if (s.scripted && s.beating) s.lastBeat = now;
        if (now - s.lastBeat > timeout) ops.remove(live, null, uid, true);
      }
    }
  };
  setInterval(sweep, 200).unref();

  store.guests = { payload, requestList, push, unseat: (live, uid) => unseat(live, uid) && push(live), hostOf: (live) => stateOf(live).host };

  // ---- routes ----------------------------------------------------------------

  r.route('GET', '/live/:id/guests', (ctx) => {
    const u = requireUser(ctx);
    const live = store.live(ctx.params.id);
    if (!live) throw fail(404, MSG_NOT_FOUND);
    return { ...payload(live), requests: isHost(live, u) ? requestList(live) : [] };
  });
  r.route('POST', '/live/:id/guests/request', (ctx) => ops.request(onAir(ctx.params.id), requireUser(ctx)));
  r.route('POST', '/live/:id/guests/leave', (ctx) => {
    const u = requireUser(ctx);
    const live = store.live(ctx.params.id);
    if (!live) throw fail(404, MSG_NOT_FOUND);
    return ops.leave(live, u);
  });
  r.route('POST', '/live/:id/guests/answer', (ctx) =>
    ops.answer(onAir(ctx.params.id), requireUser(ctx), bodyOf(ctx).accept === true),
  );
  r.route('POST', '/live/:id/guests/heartbeat', (ctx) => ops.heartbeat(onAir(ctx.params.id), requireUser(ctx)));
  r.route('PUT', '/live/:id/guests/media', (ctx) => ops.media(onAir(ctx.params.id), requireUser(ctx), bodyOf(ctx)));
  r.route('PUT', '/live/:id/layout', (ctx) => ops.layout(onAir(ctx.params.id), requireUser(ctx), bodyOf(ctx).layout));
  for (const act of ['accept', 'decline', 'invite', 'remove']) {
    r.route('POST', `/live/:id/guests/:userId/${act}`, (ctx) =>
      ops[act](onAir(ctx.params.id), requireUser(ctx), String(ctx.params.userId)),
    );
  }

  // Each publish of a seated guest raises its rev (receivers reconnect).
  r.wrap('POST', '/live/:id/guests/publish', (previous) => async (ctx) => {
    const reply = await previous(ctx);
    ops.published(onAir(ctx.params.id), requireUser(ctx));
    return reply;
  });

  // ---- the scripted other side ----------------------------------------------

  const quiet = { unlogged: true };
  r.route(
    'POST',
    '/__test/guests/act',
    async (ctx) => {
      const b = bodyOf(ctx);
      const live = onAir(b.liveId);
      const u = store.user(b.userId);
      if (!u) throw fail(404, MSG_NO_USER);
      const host = store.user(live.streamerId);
      const g = stateOf(live);
      switch (b.act) {
        // a viewer
        case 'request':
          return ops.request(live, u);
        case 'withdraw':
        case 'leave':
          return ops.leave(live, u);
        case 'answer':
          return ops.answer(live, u, b.accept === true);
        case 'sit': {
          // Takes the seat (when accepted) with a generated stream: a
          // picture and a tone, or silence.
          const s = g.seats.get(String(u.id)) || seat(live, u, { scripted: true });
          s.scripted = true;
          s.beating = true;
          await hub().generateFeed(id(live), `guest:${u.id}`, { tone: b.tone !== false });
          ops.published(live, u);
          return payload(live);
        }
        case 'reconnect': {
          const s = g.seats.get(String(u.id));
          if (!s) throw fail(404, MSG_NOT_SEATED);
          s.reconnecting = true;
          push(live);
          await hub().generateFeed(id(live), `guest:${u.id}`, { tone: b.tone !== false });
          ops.published(live, u);
          return payload(live);
        }
        case 'away':
          return ops.media(live, u, { away: b.away !== false });
        case 'mute':
          return ops.media(live, u, { mic: b.mic === true });
        case 'silent': {
          // The app is gone: heartbeats stop and the seat runs out.
          const s = g.seats.get(String(u.id));
          if (s) s.beating = false;
          return { ok: true };
        }
        // the streamer, on `userId`'s seat or request
        case 'accept':
        case 'decline':
        case 'invite':
        case 'remove':
          return ops[b.act](live, host, String(u.id));
        case 'withhold':
          return ops.media(live, host, { UserId: String(u.id), mic: b.mic, cam: b.cam });
        case 'layout':
          return ops.layout(live, host, b.layout);
        default:
          throw fail(400, 'Ação desconhecida.');
      }
    },
    quiet,
  );
};

'use strict';
// Battles and joint broadcasts ("live juntos") between two to four
// broadcasts. The service owns the whole link and pushes it whole: the record
// goes in `live:battle` to every linked room (each with its own liveId), in
// `battle:invite`, `battle:request` and `battle:update` to the streamers, and
// in the answers of the calls below.
//
// A link starts with invitations (POST /live/battle), which expire; once every
// invited broadcast accepted, the lives are linked ("LINKED"). A start request
// (POST …/start) that every linked live agrees to runs the battle ("ACTIVE")
// until `endsAt`, counting the coins of the gifts sent in each broadcast; then
// the result ("RESULT": places, winner, best gifters) stays until `closesAt`
// and the lives are linked again. A live whose heartbeats report no video for
// longer than the freeze time leaves the battle as frozen.
//
// Scripted opponents: the demo broadcasts (generated streams) answer an
// invitation or a start request after a delay (POST /__test/battle/script
// {liveId, invite, request: "accept" | "decline" | "ignore", delayMs}; by
// default they accept after 1.5 s) and act on command (POST
// /__test/battle/act {liveId, act: "invite" | "request" | "accept" |
// "decline" | "leave" | "freeze" | "gift", ...}).
//
// GET /__test/battle/:id is the record with `told`: what the scripted
// opponents' streamers were sent ({liveId, event, request?, by?}).
//
// Test settings: `battleSeconds` (length of a battle, 300), `battleResultMs`
// (how long a result stays, 15000), `battleInviteMs` (how long invitations
// and start requests wait, 30000), `battleFreezeMs` (20000).

const { fail, requireUser, MSG_NOT_FOUND } = require('../http');

const MSG_NOT_ON_AIR = 'Sua live não está no ar.';
const MSG_NOT_YOURS = 'Esta live não é sua.';
const MSG_BUSY = 'Você já está conectado com outra live.';
const MSG_NOBODY = 'Ninguém disponível para batalha agora. Tente daqui a pouco.';
const MSG_UNAVAILABLE = 'Essa pessoa não está disponível agora.';
const MSG_MODE = 'Escolha batalha ou live juntos.';
const MSG_FORMAT = 'Os times não combinam com o formato da batalha.';
const MSG_NOT_MEMBER = 'Você não faz parte desta batalha.';
const MSG_GONE = 'Este convite não vale mais.';
const MSG_RIGHTS = 'Só quem criou a batalha pode fazer isso.';
const MSG_RUNNING = 'A batalha já está valendo.';
const MSG_NOT_LINKED = 'As lives ainda não estão conectadas.';
const MSG_NOT_RUNNING = 'Não há batalha valendo agora.';
const MSG_SLOT = 'Essa vaga não está livre.';
const MSG_NO_REQUEST = 'Não há pedido de batalha para aceitar.';

const DEMO_LIVES = ['101', '102', '103'];
const FINISHED = new Set(['CANCELED', 'EXPIRED', 'DECLINED', 'ENDED']);

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const bodyOf = (ctx) => (isObject(ctx.body) ? ctx.body : {});
const text = (v) => (v === undefined || v === null ? '' : String(v));

module.exports = function battleRoutes(r, { store, realtime }) {
  let st;
  let nextId = 900;
  const fresh = () => {
    for (const b of st ? st.battles.values() : []) clearTimers(b);
    st = {
      battles: new Map(), // id -> battle
      lastVideo: new Map(), // live id -> ms of the last beat with video
      scripts: new Map(DEMO_LIVES.map((id) => [id, { invite: 'accept', request: 'accept', delayMs: 1500 }])),
    };
  };
  const clearTimers = (b) => {
    for (const t of b.timers.values()) clearTimeout(t);
    b.timers.clear();
  };
  fresh();
  const reset = store.reset.bind(store);
  store.reset = () => {
    reset();
    fresh();
  };

  const setting = (key, fallback) => {
    const v = Number(store.settings[key]);
    return Number.isFinite(v) && v > 0 ? v : fallback;
  };
  const later = (b, key, ms, fn) => {
    if (b.timers.has(key)) clearTimeout(b.timers.get(key));
    const t = setTimeout(() => {
      b.timers.delete(key);
      fn();
    }, ms);
    t.unref?.();
    b.timers.set(key, t);
  };
  const cancel = (b, key) => {
    if (b.timers.has(key)) clearTimeout(b.timers.get(key));
    b.timers.delete(key);
  };

  // ---- the record -----------------------------------------------------------

  const accepted = (b) => b.members.filter((m) => m.status === 'ACCEPTED');
  const linked = (b) => !FINISHED.has(b.status) && b.status !== 'INVITED';
  const memberOf = (b, liveId) => b.members.find((m) => m.liveId === text(liveId)) || null;
  const iso = (ms) => (ms ? new Date(ms).toISOString() : null);
  const streamerOf = (liveId) => {
    const live = store.live(liveId);
    const u = live ? store.user(live.streamerId) : null;
    return u ? { id: u.id, nickname: u.nickname, pictureUrl: store.pictureUrl(u.picture) } : {};
  };
  const gifters = (m) =>
    [...m.top.entries()]
      .sort((a, c) => c[1] - a[1])
      .slice(0, 3)
      .map(([uid, coins]) => {
        const u = store.user(uid);
        return { user: u ? { id: u.id, nickname: u.nickname, pictureUrl: store.pictureUrl(u.picture) } : { id: uid }, coins };
      });
  const teamTotals = (b) => [0, 1].map((team) => ({ team, score: accepted(b).filter((m) => m.team === team).reduce((s, m) => s + m.score, 0) }));

  function record(b) {
    const out = {
      id: b.id,
      status: b.status,
      mode: b.mode,
      kind: b.kind,
      size: b.size,
      host: b.host,
      seconds: b.seconds,
      now: new Date().toISOString(),
      endsAt: iso(b.endsAt),
      closesAt: iso(b.closesAt),
      winner: b.winner,
      request: b.request ? { ...b.request, ready: [...b.request.ready] } : null,
      members: b.members.map((m) => {
        const top = gifters(m);
        const e = { liveId: m.liveId, slot: m.slot, team: m.team, status: m.status, streamer: streamerOf(m.liveId), score: m.score, top };
        if (m.place !== null) e.place = m.place;
        if (m.frozen) e.frozen = true;
        if (top.length) e.mvp = top[0];
        return e;
      }),
    };
    // Two lives are two sides too: the host's team 0 against team 1.
    if (b.kind === 'TEAMS' || b.size <= 2) out.teams = teamTotals(b);
    return out;
  }

  const toStreamer = (liveId, event, payload) => {
    const live = store.live(liveId);
    if (live) realtime.emit(event, payload, realtime.userRoom(live.streamerId));
    // A scripted opponent has no app to hear it: its battle keeps what it was told.
    const b = isObject(payload.battle) ? st.battles.get(text(payload.battle.id)) : null;
    if (b && DEMO_LIVES.includes(text(liveId))) {
      b.told.push({ liveId: text(liveId), event, ...(payload.request ? { request: payload.request, by: text(payload.by) } : {}) });
    }
  };
  // Every linked room hears the record; a room that left hears the end.
  const pushRooms = (b, extra = []) => {
    const rec = linked(b) ? record(b) : null;
    for (const m of b.members) {
      if (m.status === 'ACCEPTED' && rec) realtime.emit('live:battle', { liveId: m.liveId, battle: rec }, realtime.liveRoom(m.liveId));
    }
    for (const { liveId, frozen } of extra) {
      realtime.emit('live:battle', { liveId, battle: null, ...(frozen ? { frozen: true } : {}) }, realtime.liveRoom(liveId));
    }
  };
  const pushStreamers = (b, event, payload, except = null) => {
    for (const m of b.members) if (m.liveId !== except && ['ACCEPTED', 'INVITED'].includes(m.status)) toStreamer(m.liveId, event, payload);
  };

  // The open battles a live is invited to or linked in; a live linked in
  // one is busy, one only invited may be invited again.
  const battlesOf = (liveId) =>
    [...st.battles.values()].filter((b) => {
      const m = FINISHED.has(b.status) ? null : memberOf(b, liveId);
      return m && (m.status === 'ACCEPTED' || m.status === 'INVITED');
    });
  const busy = (liveId) => battlesOf(liveId).some((b) => memberOf(b, liveId).status === 'ACCEPTED');
  const battleOfLive = (liveId) => {
    const all = battlesOf(liveId);
    return all.find((b) => memberOf(b, liveId).status === 'ACCEPTED') || all[all.length - 1] || null;
  };
  const onAir = (liveId) => {
    const live = store.live(liveId);
    return !!live && live.status === 'LIVE';
  };
  const freeLives = (except) =>
    store
      .onAir()
      .map((l) => String(l.id))
      .filter((id) => !except.includes(id) && !busy(id));

  // The caller's own live, on air.
  const ownLive = (ctx, liveId) => {
    const u = requireUser(ctx);
    const live = store.live(liveId);
    if (!live) throw fail(404, MSG_NOT_FOUND);
    if (String(live.streamerId) !== String(u.id)) throw fail(403, MSG_NOT_YOURS);
    if (live.status !== 'LIVE') throw fail(400, MSG_NOT_ON_AIR);
    return live;
  };
  // The battle of the path and the caller's member entry in it.
  const mine = (ctx) => {
    const u = requireUser(ctx);
    const b = st.battles.get(text(ctx.params.id));
    if (!b) throw fail(404, MSG_NOT_FOUND);
    const m = b.members.find((x) => {
      const live = store.live(x.liveId);
      return live && String(live.streamerId) === String(u.id);
    });
    if (!m) throw fail(403, MSG_NOT_MEMBER);
    return { b, m };
  };
  const canManage = (b, liveId) => {
    const acc = accepted(b);
    return acc.length <= 2 || b.host === liveId || !acc.some((m) => m.liveId === b.host);
  };

  // ---- invitations ------------------------------------------------------------

  // The live of an invitation entry: a named streamer's free broadcast, or a draw.
  function pickLive(entry, taken) {
    if (entry.random === true) {
      const free = freeLives(taken);
      if (!free.length) throw fail(400, MSG_NOBODY);
      return free[Math.floor(Math.random() * free.length)];
    }
    const live = store.liveOf(entry.StreamerId);
    if (!live || live.status !== 'LIVE' || taken.includes(String(live.id)) || busy(live.id)) throw fail(400, MSG_UNAVAILABLE);
    return String(live.id);
  }

  function invite(b, m) {
    m.status = 'INVITED';
    m.score = 0;
    m.place = null;
    m.frozen = false;
    later(b, `invite:${m.liveId}`, setting('battleInviteMs', 30000), () => answer(b, m, 'EXPIRED'));
    toStreamer(m.liveId, 'battle:invite', { battle: record(b) });
    script(b, m.liveId, 'invite');
  }

  function create(hostLive, mode, kind, entries) {
    const host = String(hostLive.id);
    const taken = [host];
    const lives = entries.map((e) => {
      const id = pickLive(e, taken);
      taken.push(id);
      return id;
    });
    const b = {
      id: nextId++,
      status: 'INVITED',
      mode,
      kind,
      size: entries.length + 1,
      host,
      seconds: setting('battleSeconds', 300),
      endsAt: null,
      closesAt: null,
      winner: null,
      request: null,
      timers: new Map(),
      told: [],
      members: [host, ...lives].map((liveId, slot) => ({
        liveId,
        slot,
        team: slot === 0 ? 0 : kind === 'TEAMS' ? entries[slot - 1].team : slot,
        status: slot === 0 ? 'ACCEPTED' : 'INVITED',
        score: 0,
        place: null,
        frozen: false,
        top: new Map(),
      })),
    };
    st.battles.set(String(b.id), b);
    for (const m of b.members.slice(1)) invite(b, m);
    return b;
  }

  // A team format fits: 2 against 2, or 2 against 1 either way.
  const teamsFit = (size, sides) => {
    const withMe = 1 + sides.filter((t) => t === 0).length;
    const against = sides.filter((t) => t === 1).length;
    if (withMe + against !== size) return false;
    return size === 4 ? withMe === 2 : (withMe === 2 && against === 1) || (withMe === 1 && against === 2);
  };

  r.route('POST', '/live/battle', (ctx) => {
    const body = bodyOf(ctx);
    const live = ownLive(ctx, body.LiveId);
    if (busy(live.id)) throw fail(400, MSG_BUSY);
    const mode = text(body.mode).toLowerCase();
    if (mode !== 'battle' && mode !== 'together') throw fail(400, MSG_MODE);
    const upperMode = mode === 'together' ? 'TOGETHER' : 'BATTLE';
    if (Array.isArray(body.invites)) {
      const entries = body.invites.filter(isObject);
      const kind = text(body.kind).toLowerCase() === 'teams' && mode === 'battle' ? 'TEAMS' : 'SOLO';
      if (entries.length !== body.invites.length || entries.length < 2 || entries.length > 3) throw fail(400, MSG_FORMAT);
      if (kind === 'TEAMS' && !teamsFit(entries.length + 1, entries.map((e) => e.team))) throw fail(400, MSG_FORMAT);
      return { battle: record(create(live, upperMode, kind, entries)) };
    }
    if (body.random !== true && (body.StreamerId === undefined || body.StreamerId === null)) throw fail(400, MSG_UNAVAILABLE);
    return { battle: record(create(live, upperMode, 'SOLO', [{ StreamerId: body.StreamerId, random: body.random }])) };
  });

  r.route('GET', '/live/battle/opponents', (ctx) => {
    const u = requireUser(ctx);
    const own = store.liveOf(u.id);
    const rows = freeLives(own ? [String(own.id)] : []).map((id) => {
      const live = store.live(id);
      return {
        liveId: id,
        streamer: streamerOf(id),
        following: store.social ? !!store.social.follows(u.id, live.streamerId) : false,
        viewers: Number(live.viewers) || 0,
      };
    });
    return { rows };
  });

  // An invited live's answer; a two-live invitation ends with a refusal.
  function answer(b, m, status) {
    if (b.status !== 'INVITED' || m.status !== 'INVITED') return;
    cancel(b, `invite:${m.liveId}`);
    m.status = status;
    if (status === 'ACCEPTED') {
      if (!b.members.some((x) => x.status === 'INVITED') && accepted(b).length === b.size) link(b);
      else pushStreamers(b, 'battle:update', { battle: record(b) });
      return;
    }
    if (b.size <= 2) {
      finish(b, status);
      for (const x of b.members) toStreamer(x.liveId, 'battle:update', { battle: record(b) });
      return;
    }
    pushStreamers(b, 'battle:update', { battle: record(b) }, m.liveId);
  }

  function finish(b, status) {
    b.status = status;
    clearTimers(b);
  }

  function link(b) {
    b.status = 'LINKED';
    pushStreamers(b, 'battle:update', { battle: record(b) });
    pushRooms(b);
  }

  r.route('POST', '/live/battle/:id/accept', (ctx) => {
    const { b, m } = mine(ctx);
    if (b.status !== 'INVITED' || m.status !== 'INVITED') throw fail(400, MSG_GONE);
    if (!onAir(m.liveId)) throw fail(400, MSG_NOT_ON_AIR);
    if (busy(m.liveId)) throw fail(400, MSG_BUSY);
    answer(b, m, 'ACCEPTED');
    return { battle: record(b) };
  });

  r.route('POST', '/live/battle/:id/invite', (ctx) => {
    const { b, m } = mine(ctx);
    if (b.status !== 'INVITED') throw fail(400, MSG_GONE);
    if (b.host !== m.liveId) throw fail(403, MSG_RIGHTS);
    const body = bodyOf(ctx);
    const seat = b.members.find((x) => x.slot === Number(body.slot));
    if (!seat || seat.status === 'ACCEPTED' || seat.status === 'INVITED') throw fail(400, MSG_SLOT);
    seat.liveId = pickLive(body, b.members.filter((x) => x !== seat).map((x) => x.liveId));
    seat.top = new Map();
    invite(b, seat);
    return { battle: record(b) };
  });

  // Refusing an invitation or a start request, withdrawing one's own, or
  // cancelling a pending invitation.
  r.route('POST', '/live/battle/:id/decline', (ctx) => {
    const { b, m } = mine(ctx);
    decline(b, m);
    return { ok: true, battle: linked(b) || b.status === 'INVITED' ? record(b) : null };
  });

  function decline(b, m) {
    if (FINISHED.has(b.status)) return; // already over: nothing left to refuse
    if (b.status === 'INVITED') {
      if (m.status === 'INVITED') return answer(b, m, 'DECLINED');
      if (m.liveId === b.host) {
        const told = b.members.filter((x) => x.status === 'INVITED' || x.status === 'ACCEPTED').map((x) => x.liveId);
        finish(b, 'CANCELED');
        for (const id of told) if (id !== b.host) toStreamer(id, 'battle:update', { battle: record(b) });
        return;
      }
      m.status = 'LEFT';
      pushStreamers(b, 'battle:update', { battle: record(b) }, m.liveId);
      return;
    }
    if (!linked(b) || !b.request) throw fail(400, MSG_NO_REQUEST);
    endRequest(b, b.request.by === m.slot ? 'CANCELED' : 'DECLINED', m.liveId);
  }

  // ---- start requests and the battle ---------------------------------------------

  function endRequest(b, fate, by) {
    b.request = null;
    cancel(b, 'request');
    pushStreamers(b, 'battle:update', { battle: record(b), request: fate, by });
    pushRooms(b);
  }

  r.route('POST', '/live/battle/:id/start', (ctx) => {
    const { b, m } = mine(ctx);
    if (m.status !== 'ACCEPTED' || !linked(b)) throw fail(400, MSG_NOT_LINKED);
    if (b.status === 'ACTIVE') throw fail(400, MSG_RUNNING);
    const body = bodyOf(ctx);
    if (body.accept === true) {
      if (!b.request) throw fail(400, MSG_NO_REQUEST);
      agree(b, m);
      return { battle: record(b) };
    }
    ask(b, m, body);
    return { battle: record(b) };
  });

  function ask(b, m, body) {
    const acc = accepted(b);
    let kind = 'SOLO';
    let teams = null;
    if (acc.length > 2 && text(body.kind).toLowerCase() === 'teams') {
      kind = 'TEAMS';
      teams = {};
      const given = isObject(body.teams) ? body.teams : {};
      for (const x of acc) teams[x.liveId] = Number(given[x.liveId]) === 0 ? 0 : Number(given[x.liveId]) === 1 ? 1 : -1;
      const mySide = teams[m.liveId];
      if (acc.some((x) => teams[x.liveId] < 0) || !teamsFit(acc.length, acc.filter((x) => x !== m).map((x) => (teams[x.liveId] === mySide ? 0 : 1)))) {
        throw fail(400, MSG_FORMAT);
      }
    }
    b.request = { by: m.slot, ready: [m.liveId], kind, teams };
    later(b, 'request', setting('battleInviteMs', 30000), () => endRequest(b, 'EXPIRED', ''));
    const rec = record(b);
    for (const x of acc) if (x !== m) toStreamer(x.liveId, 'battle:request', { battle: rec });
    pushRooms(b);
    for (const x of acc) if (x !== m) script(b, x.liveId, 'request');
  }

  function agree(b, m) {
    if (!b.request.ready.includes(m.liveId)) b.request.ready.push(m.liveId);
    if (accepted(b).every((x) => b.request.ready.includes(x.liveId))) begin(b);
    else {
      pushStreamers(b, 'battle:update', { battle: record(b) });
      pushRooms(b);
    }
  }

  function begin(b) {
    const req = b.request;
    cancel(b, 'request');
    b.request = null;
    b.status = 'ACTIVE';
    b.mode = 'BATTLE';
    b.kind = req.kind;
    b.winner = null;
    b.closesAt = null;
    b.seconds = setting('battleSeconds', 300);
    b.endsAt = Date.now() + b.seconds * 1000;
    for (const m of b.members) {
      m.score = 0;
      m.place = null;
      m.top = new Map();
      if (req.teams && req.teams[m.liveId] !== undefined) m.team = req.teams[m.liveId];
      else if (req.kind !== 'TEAMS') m.team = m.slot;
    }
    later(b, 'end', b.seconds * 1000, () => result(b));
    pushStreamers(b, 'battle:update', { battle: record(b) });
    pushRooms(b);
  }

  // Places by score (or by team total); equal best scores make a tie.
  function result(b) {
    if (b.status !== 'ACTIVE') return;
    cancel(b, 'end');
    const acc = accepted(b);
    const sides = b.kind === 'TEAMS' ? teamTotals(b).map((t) => ({ key: t.team, score: t.score })) : acc.map((m) => ({ key: m.slot, score: m.score }));
    const sorted = [...sides].sort((x, y) => y.score - x.score);
    const placeOf = (score) => 1 + sorted.filter((s) => s.score > score).length;
    for (const m of acc) {
      const side = sides.find((s) => s.key === (b.kind === 'TEAMS' ? m.team : m.slot));
      m.place = placeOf(side.score);
    }
    const best = sorted.filter((s) => s.score === sorted[0].score);
    b.winner = best.length > 1 ? 'TIE' : b.kind === 'TEAMS' ? `TEAM${best[0].key}` : acc.find((m) => m.slot === best[0].key).liveId;
    b.status = 'RESULT';
    b.endsAt = Date.now();
    b.closesAt = Date.now() + setting('battleResultMs', 15000);
    later(b, 'close', setting('battleResultMs', 15000), () => close(b));
    pushRooms(b);
  }

  function close(b) {
    if (b.status !== 'RESULT') return;
    cancel(b, 'close');
    b.status = 'LINKED';
    b.closesAt = null;
    pushRooms(b);
  }

  r.route('POST', '/live/battle/:id/end', (ctx) => {
    const { b, m } = mine(ctx);
    if (m.status !== 'ACCEPTED') throw fail(403, MSG_NOT_MEMBER);
    if (b.status !== 'ACTIVE' && b.status !== 'RESULT') throw fail(400, MSG_NOT_RUNNING);
    if (!canManage(b, m.liveId)) throw fail(403, MSG_RIGHTS);
    if (b.status === 'ACTIVE') result(b);
    else close(b);
    return { battle: record(b) };
  });

  // A live leaves the link (or freezes out of it); fewer than two left ends it.
  function leave(b, m, frozen = false) {
    m.status = 'LEFT';
    m.frozen = frozen || m.frozen;
    const gone = [{ liveId: m.liveId, frozen }];
    if (b.request) {
      b.request = null;
      cancel(b, 'request');
    }
    if (accepted(b).length < 2) {
      for (const x of accepted(b)) gone.push({ liveId: x.liveId, frozen: false });
      finish(b, 'ENDED');
    }
    pushRooms(b, gone);
    pushStreamers(b, 'battle:update', { battle: record(b) }, m.liveId);
  }

  r.route('POST', '/live/battle/:id/leave', (ctx) => {
    const { b, m } = mine(ctx);
    if (m.status !== 'ACCEPTED' || !linked(b)) throw fail(400, MSG_NOT_LINKED);
    leave(b, m);
    return { ok: true };
  });

  // ---- what other routes hand over --------------------------------------------

  // Gifts in a running battle's rooms count for their broadcast; a linked
  // broadcast's guest seats reach the other linked rooms too, which draw them
  // over its seat.
  const emit = realtime.emit;
  realtime.emit = (event, payload, room) => {
    const out = emit(event, payload, room);
    if (event === 'live:guests' && isObject(payload) && room === realtime.liveRoom(text(payload.liveId))) {
      const b = battleOfLive(payload.liveId);
      const m = b && linked(b) ? memberOf(b, payload.liveId) : null;
      if (m && m.status === 'ACCEPTED') {
        for (const x of accepted(b)) if (x !== m) emit(event, payload, realtime.liveRoom(x.liveId));
      }
    }
    if (event === 'live:gift' && isObject(payload) && isObject(payload.gift)) {
      const b = battleOfLive(payload.liveId);
      const m = b && b.status === 'ACTIVE' ? memberOf(b, payload.liveId) : null;
      if (m && m.status === 'ACCEPTED') {
        const coins = (Number(payload.gift.coins) || 0) * (Number(payload.quantity) || 1);
        m.score += coins;
        const uid = isObject(payload.user) ? String(payload.user.id) : '';
        if (uid) m.top.set(uid, (m.top.get(uid) || 0) + coins);
        pushRooms(b);
      }
    }
    return out;
  };

  // A heartbeat; true once the live froze out of its battle.
  store.battleBeat = (liveId, video) => {
    const id = text(liveId);
    const now = Date.now();
    if (video || !st.lastVideo.has(id)) st.lastVideo.set(id, now);
    const b = battleOfLive(id);
    const m = b && linked(b) ? memberOf(b, id) : null;
    if (!m || m.status !== 'ACCEPTED') return false;
    if (now - st.lastVideo.get(id) <= setting('battleFreezeMs', 20000)) return false;
    leave(b, m, true);
    return true;
  };

  // The join answer of a linked room: its battle and the other lives' guests.
  store.battleJoin = (liveId, guestsOf) => {
    const b = battleOfLive(liveId);
    if (!b || !linked(b) || memberOf(b, liveId).status !== 'ACCEPTED') return {};
    const othersGuests = {};
    for (const m of accepted(b)) {
      const live = m.liveId !== text(liveId) ? store.live(m.liveId) : null;
      if (live) othersGuests[m.liveId] = guestsOf(live);
    }
    return { battle: record(b), othersGuests };
  };

  // ---- scripted opponents -------------------------------------------------------

  // A demo live's answer to an invitation or start request, after its delay.
  function script(b, liveId, what) {
    const s = st.scripts.get(liveId);
    if (!s || s[what] === 'ignore') return;
    later(b, `script:${what}:${liveId}`, s.delayMs, () => {
      const m = memberOf(b, liveId);
      if (!m) return;
      if (what === 'invite' && m.status === 'INVITED') answer(b, m, s.invite === 'decline' ? 'DECLINED' : 'ACCEPTED');
      if (what === 'request' && b.request && m.status === 'ACCEPTED' && !b.request.ready.includes(liveId)) {
        if (s.request === 'decline') endRequest(b, 'DECLINED', liveId);
        else agree(b, m);
      }
    });
  }

  const quiet = { unlogged: true };
  const demoLive = (ctx) => {
    const id = text(bodyOf(ctx).liveId);
    const live = store.live(id);
    if (!live) throw fail(404, MSG_NOT_FOUND);
    return id;
  };

  r.route(
    'POST',
    '/__test/battle/script',
    (ctx) => {
      const id = demoLive(ctx);
      const b = bodyOf(ctx);
      const pick = (v, fallback) => (['accept', 'decline', 'ignore'].includes(v) ? v : fallback);
      const old = st.scripts.get(id) || { invite: 'ignore', request: 'ignore', delayMs: 1500 };
      st.scripts.set(id, {
        invite: pick(b.invite, old.invite),
        request: pick(b.request, old.request),
        delayMs: Number.isFinite(Number(b.delayMs)) ? Number(b.delayMs) : old.delayMs,
      });
      return { ok: true, script: st.scripts.get(id) };
    },
    quiet,
  );

  r.route(
    'POST',
    '/__test/battle/act',
    async (ctx) => {
      const id = demoLive(ctx);
      const body = bodyOf(ctx);
      const b = battleOfLive(id);
      const m = b ? memberOf(b, id) : null;
      switch (body.act) {
        case 'invite': {
          // {target: live id, mode, kind, others: [live ids], teams: [sides]}
          const targets = [text(body.target), ...(Array.isArray(body.others) ? body.others.map(text) : [])];
          const entries = targets.map((t, i) => ({
            StreamerId: store.live(t) ? store.live(t).streamerId : null,
            team: Array.isArray(body.teams) ? body.teams[i] : 1,
          }));
          const kind = text(body.kind).toUpperCase() === 'TEAMS' ? 'TEAMS' : 'SOLO';
          if (busy(id)) throw fail(400, MSG_BUSY);
          return { battle: record(create(store.live(id), text(body.mode).toLowerCase() === 'together' ? 'TOGETHER' : 'BATTLE', kind, entries)) };
        }
        case 'accept':
          if (!b || !m) throw fail(400, MSG_GONE);
          if (b.status === 'INVITED') answer(b, m, 'ACCEPTED');
          else if (b.request) agree(b, m);
          break;
        case 'decline':
          if (!b || !m) throw fail(400, MSG_GONE);
          decline(b, m);
          break;
        case 'request':
          if (!b || !m || !linked(b) || b.status === 'ACTIVE') throw fail(400, MSG_NOT_LINKED);
          ask(b, m, body);
          break;
        case 'leave':
        case 'freeze':
          if (!b || !m || !linked(b)) throw fail(400, MSG_NOT_LINKED);
          leave(b, m, body.act === 'freeze');
          break;
        case 'gift': {
          // {to: live id in the battle (default this one), userId, giftId}
          const live = store.live(body.to === undefined ? id : body.to);
          const sender = store.user(body.userId === undefined ? 312 : body.userId);
          if (!live || !sender) throw fail(404, MSG_NOT_FOUND);
          await store.demoGift(sender, body.giftId === undefined ? 2 : body.giftId, live, null);
          break;
        }
        default:
          throw fail(400, 'act?');
      }
      return { ok: true, battle: b && !FINISHED.has(b.status) ? record(b) : null };
    },
    quiet,
  );

  r.route('GET', '/__test/battle/:id', (ctx) => {
    const b = st.battles.get(text(ctx.params.id));
    if (!b) throw fail(404, MSG_NOT_FOUND);
    return { ...record(b), told: b.told };
  }, quiet);
};

'use strict';
// Discovery: the people search with its suggestions, people and broadcasts
// near a position, the coin rankings and the signed-in user's gifter level.
//
// Test settings:
//   discoverReplies: {path: body}  answers that body instead (bad shapes)
//   discoverSlow: {key: ms}        holds a reply: key "search:<q>" (empty q
//                                  for suggestions), "ranking:<type>:<period>",
//                                  "nearby:<page>"
//   rankingEmpty: true             no rows in any ranking

const { fail, requireUser } = require('../http');

const PAGE = 20;
const NEAR_KM = 100;
const MSG_BAD_POSITION = 'Localização inválida.';
const MSG_BAD_RANKING = 'Ranking inválido.';
const MSG_BAD_PAGE = 'Página inválida.';
const TYPES = ['streamers', 'gifters'];
const PERIODS = ['day', 'week'];
const TOP_LEVEL = 50;
const ENTRY_LEVEL = 20;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Demo positions around São Paulo: the first accounts by hand, the fans on a
// spiral that starts a few hundred metres out and ends ~60 km away.
function positionOf(u) {
  const fixed = {
    1: [-23.55, -46.63],
    3: [-23.556, -46.64],
    4: [-23.58, -46.66],
    5: [-23.62, -46.7],
    6: [-22.91, -43.17], // Rio: too far for São Paulo's lists
    7: [-23.5, -46.6],
    8: [-23.552, -46.632],
  };
  const id = Number(u.id);
  if (fixed[id]) return { latitude: fixed[id][0], longitude: fixed[id][1] };
  if (id > 100 && id < 200) {
    const i = id - 100;
    const r = 0.004 * i * i * 0.35;
    return { latitude: -23.55 + r * Math.cos(i), longitude: -46.63 + r * Math.sin(i) };
  }
  return null;
}

function distanceKm(a, b) {
  const rad = (d) => (d * Math.PI) / 180;
  const dLat = rad(b.latitude - a.latitude);
  const dLon = rad(b.longitude - a.longitude);
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(rad(a.latitude)) * Math.cos(rad(b.latitude)) * Math.sin(dLon / 2) ** 2;
  return Math.round(6371 * 2 * Math.asin(Math.sqrt(h)) * 100) / 100;
}

function pageOf(query) {
  if (query.page === undefined) return 1;
  const n = Number(query.page);
  if (!Number.isInteger(n) || n < 1) throw fail(400, MSG_BAD_PAGE);
  return n;
}

// Coins needed for a level: grows with the square of the level.
const coinsFor = (level) => (level <= 0 ? 0 : 50 * level * level);

module.exports = function discoverRoutes(r, { store }) {
  const override = (path) => {
    const replies = store.settings.discoverReplies;
    if (replies && typeof replies === 'object' && Object.prototype.hasOwnProperty.call(replies, path)) {
      return { value: replies[path] };
    }
    return null;
  };
  const slow = async (key) => {
    const map = store.settings.discoverSlow;
    const ms = map && typeof map === 'object' ? Number(map[key]) : 0;
    if (ms > 0) await sleep(ms);
  };
  const social = () => store.social;
  const others = (me) => [...store.users.values()].filter((u) => !social().blocked(u.id, me.id));

  // GET /user/search?q=&page=: people by name or handle, 20 a page; without
  // q the people to follow.
  r.route('GET', '/user/search', async (ctx) => {
    const me = requireUser(ctx);
    const page = pageOf(ctx.query);
    const q = String(ctx.query.q || '').trim().toLowerCase().replace(/^@/, '');
    await slow(`search:${q}`);
    const o = override('/user/search');
    if (o) return o.value;
    const s = social();
    let people = others(me);
    if (q) {
      people = people.filter((u) => u.username.toLowerCase().includes(q) || String(u.nickname).toLowerCase().includes(q));
    } else {
      people = people.filter((u) => String(u.id) !== String(me.id) && !s.follows(me.id, u.id) && !s.blocked(me.id, u.id));
    }
    people.sort((a, b) => b.followers - a.followers || Number(a.id) - Number(b.id));
    const rows = people
      .slice((page - 1) * PAGE, page * PAGE)
      .map((u) => ({ ...s.summary(u, me), isBlocked: s.blocked(me.id, u.id) }));
    return { rows };
  });

  // GET /user/nearby?page=&latitude=&longitude=: broadcasts and people near
  // the position (else the one the user sent last), people 20 a page.
  r.route('GET', '/user/nearby', async (ctx) => {
    const me = requireUser(ctx);
    const page = pageOf(ctx.query);
    let where = me.location || null;
    const { latitude, longitude } = ctx.query;
    if (latitude !== undefined || longitude !== undefined) {
      const lat = Number(latitude);
      const lon = Number(longitude);
      const bad = (v, max) => latitude === '' || !Number.isFinite(v) || Math.abs(v) > max;
      if (bad(lat, 90) || bad(lon, 180) || longitude === '') throw fail(400, MSG_BAD_POSITION);
      where = { latitude: lat, longitude: lon };
    }
    await slow(`nearby:${page}`);
    const o = override('/user/nearby');
    if (o) return o.value;
    const visible = me.nearbyVisible !== false;
    if (!where) return { lives: [], people: [], visible };
    const s = social();
    const near = (u) => {
      const p = positionOf(u);
      return p ? distanceKm(where, p) : null;
    };
    const people = others(me)
      .filter((u) => String(u.id) !== String(me.id) && u.nearbyVisible !== false && !s.blocked(me.id, u.id))
      .map((u) => ({ u, km: near(u) }))
      .filter((x) => x.km !== null && x.km <= NEAR_KM)
      .sort((a, b) => a.km - b.km || Number(a.u.id) - Number(b.u.id))
      .slice((page - 1) * PAGE, page * PAGE)
      .map((x) => ({ ...s.summary(x.u, me), distanceKm: x.km }));
    const lives = store
      .onAir()
      .map((l) => ({ l, km: near(store.user(l.streamerId) || {}) }))
      .filter((x) => x.km !== null && x.km <= NEAR_KM && !s.eitherBlocked(me.id, x.l.streamerId))
      .sort((a, b) => a.km - b.km)
      .map((x) => ({ ...store.liveRecord(x.l), distanceKm: x.km }));
    return { lives, people, visible };
  });

  // GET /ranking?type=streamers|gifters&period=day|week: best first, with
  // the signed-in user's own place.
  r.route('GET', '/ranking', async (ctx) => {
    const me = requireUser(ctx);
    const type = String(ctx.query.type || '');
    const period = String(ctx.query.period || '');
    if (!TYPES.includes(type) || !PERIODS.includes(period)) throw fail(400, MSG_BAD_RANKING);
    await slow(`ranking:${type}:${period}`);
    const o = override('/ranking');
    if (o) return o.value;
    if (store.settings.rankingEmpty) return { rows: [], me: null };
    const factor = period === 'week' ? 6 : 1;
    const pool = [...store.users.values()].filter((u) =>
      type === 'streamers' ? store.isStreamer(u) : !store.isStreamer(u) && !store.isAdmin(u),
    );
    const scored = pool
      .map((u) => ({ u, coins: (Number(u.level) || 0) * 37 * factor + (Number(u.id) % 7) * 11 }))
      .filter((x) => x.coins > 0)
      .sort((a, b) => b.coins - a.coins || Number(a.u.id) - Number(b.u.id));
    const entry = (x, i) => {
      const live = store.liveOf(x.u.id);
      const row = { position: i + 1, user: store.userSummary(x.u), coins: x.coins };
      if (live) row.liveId = String(live.id);
      return row;
    };
    const rows = scored.slice(0, 10).map(entry);
    const mine = scored.findIndex((x) => String(x.u.id) === String(me.id));
    return { rows, me: mine >= 0 ? entry(scored[mine], mine) : null };
  });

  // GET /user/me/level: the gifter level, its thresholds and the tiers.
  r.route('GET', '/user/me/level', (ctx) => {
    const me = requireUser(ctx);
    const o = override('/user/me/level');
    if (o) return o.value;
    const level = Math.max(0, Math.min(TOP_LEVEL, Number(me.level) || 0));
    const current = coinsFor(level);
    const reply = {
      level,
      coins: me.giftCoins !== undefined ? me.giftCoins : current + Math.round((coinsFor(level + 1) - current) * 0.4),
      current,
      entryLevel: ENTRY_LEVEL,
      steps: [1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50].map((l) => ({ level: l, coins: coinsFor(l) })),
    };
    if (level < TOP_LEVEL) reply.next = coinsFor(level + 1);
    return reply;
  });
};

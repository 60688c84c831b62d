'use strict';
// Admin panel and dashboards: the streamer, agency and platform dashboards,
// the platform's and an agency's overview, and the count of agency sign-ups
// waiting for review. Series and figures are made from the asked dates, so
// any `from`/`to` window answers the same day with the same total.
//
// Test settings (POST /__test/set):
//   dashboardReplies: { '/dashboard/platform': any JSON, ... } answers as given
//   pendingAgencies: the count GET /agency/pending/count answers (the agencies
//   waiting for review when unset)
// Slow replies use the shared `delayMs` setting.

const { fail, requireUser } = require('../http');

const MSG_ADMIN = 'Acesso restrito a administradores.';
const MSG_AGENCY = 'Você não tem acesso a esta agência.';
const MSG_NO_AGENCY = 'Agência não encontrada.';
const MSG_PERIOD = 'Período inválido.';
const MAX_DAYS = 366;
const DAY_MS = 86400000;

// The demo agency: its members see its dashboards, its streamers fill them.
const AGENCIES = {
  7: { id: 7, tradeName: 'Agência Estrela', logoUrl: null, members: ['3', '2'], streamers: ['3', '4'] },
};
const GIFTS = [
  { name: 'Rosa', coins: 1 },
  { name: 'Coração', coins: 5 },
  { name: 'Foguete', coins: 120 },
];

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// A stable number for a text, 0..1.
function unit(text) {
  let h = 2166136261;
  for (const c of text) h = Math.imul(h ^ c.charCodeAt(0), 16777619) >>> 0;
  return (h % 10007) / 10007;
}

function parseDay(text) {
  if (typeof text !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(text)) return null;
  const t = Date.parse(`${text}T00:00:00Z`);
  return Number.isNaN(t) ? null : t;
}

// The asked window as UTC midnights; a missing pair means the last 30 days.
function windowOf(ctx) {
  const q = ctx.query || {};
  if (q.from === undefined && q.to === undefined) {
    const to = Date.parse(`${new Date().toISOString().slice(0, 10)}T00:00:00Z`);
    return { from: to - 29 * DAY_MS, to };
  }
  const from = parseDay(q.from);
  const to = parseDay(q.to);
  if (from === null || to === null || from > to || (to - from) / DAY_MS >= MAX_DAYS) throw fail(400, MSG_PERIOD);
  return { from, to };
}

function daysOf(w) {
  const out = [];
  for (let t = w.from; t <= w.to; t += DAY_MS) out.push(new Date(t).toISOString().slice(0, 10));
  return out;
}

// One demo series: every day of the window, with a few quiet days.
function series(w, seed, scale) {
  return daysOf(w).map((day) => {
    const u = unit(`${seed}:${day}`);
    return { day, total: u < 0.12 ? 0 : Math.round(u * scale) };
  });
}

const sum = (rows) => rows.reduce((s, r) => s + r.total, 0);

module.exports = function dashboardRoutes(r, { store }) {
  const given = (ctx) => {
    const replies = store.settings.dashboardReplies;
    return isObject(replies) && Object.prototype.hasOwnProperty.call(replies, ctx.path) ? { value: replies[ctx.path] } : null;
  };
  const admin = (ctx) => {
    const user = requireUser(ctx);
    if (!store.isAdmin(user)) throw fail(403, MSG_ADMIN);
    return user;
  };
  const agency = (ctx) => {
    const user = requireUser(ctx);
    const a = AGENCIES[String(ctx.params.id)];
    if (!a) throw fail(404, MSG_NO_AGENCY);
    if (!a.members.includes(String(user.id)) && !store.isAdmin(user)) throw fail(403, MSG_AGENCY);
    return a;
  };
  const summary = (id) => {
    const u = store.user(id);
    return u ? store.userSummary(u) : null;
  };
  const agencyOfUser = (id) => Object.values(AGENCIES).find((a) => a.streamers.includes(String(id))) || null;

  // What is on air now: the demo broadcasts, optionally of one agency.
  const now = (only) => {
    const lives = store.onAir().filter((l) => !only || only.streamers.includes(String(l.streamerId)));
    const rows = lives.map((l) => {
      const a = agencyOfUser(l.streamerId);
      return {
        id: String(l.id),
        streamer: summary(l.streamerId),
        agency: a ? { id: a.id, tradeName: a.tradeName } : null,
        startedAt: l.startedAt,
        inBattle: false,
        viewers: l.viewers || 0,
        giftCoins: Math.round(unit(`live:${l.id}`) * 4000),
      };
    });
    return { lives: rows.length, battles: 0, viewers: rows.reduce((s, x) => s + x.viewers, 0), rows };
  };

  const topStreamers = (w, ids, platform) =>
    ids
      .map((id) => {
        const u = store.user(id);
        const live = u && store.liveOf(u.id);
        const a = agencyOfUser(id);
        const coins = Math.round(unit(`top:${id}:${w.from}:${w.to}`) * 9000) + 100;
        return {
          user: summary(id),
          liveId: live ? String(live.id) : null,
          agency: a ? { id: a.id, tradeName: a.tradeName } : null,
          gifts: Math.round(coins / 12),
          coins,
          ...(platform ? { valueCentavos: coins * 7 } : {}),
        };
      })
      .sort((a, b) => b.coins - a.coins);

  const overview = (ctx, only) => {
    const w = windowOf(ctx);
    const days = daysOf(w).length;
    const streamerIds = only ? only.streamers : ['3', '4', '5', '6', '7'];
    const coins = 1800 * days;
    const reply = {
      now: now(only),
      gifts: { count: 140 * days, coins, valueCentavos: coins * 7, gifters: 12 + days, ...(only ? { agencyCentavos: coins } : {}) },
      movement: {
        lives: 6 * days,
        liveSeconds: 5400 * days,
        streamersLive: Math.min(streamerIds.length, 2 + days),
        peakViewers: 1530,
        ...(only
          ? { streamers: only.streamers.length, invites: 1 }
          : { reportsOpen: 4, usersNew: 3 * days, users: 8, usersActive: 6, streamers: 5, agencies: 1, videos: 2 * days }),
      },
      top: {
        streamers: topStreamers(w, streamerIds, !only),
        gifters: [
          { user: summary('1'), gifts: 40, coins: 2400, valueCentavos: 16800 },
          { user: summary('8'), gifts: 12, coins: 600 },
          { user: null, gifts: 3, coins: 90 },
        ],
        gifts: GIFTS.map((g, i) => ({ gift: { name: g.name, imageUrl: null }, quantity: 30 - i * 8, coins: g.coins * (30 - i * 8) })),
      },
      series: series(w, only ? `agency:${only.id}` : 'platform', only ? 60000 : 150000),
    };
    if (!only) {
      reply.top.agencies = Object.values(AGENCIES).map((a) => ({
        agency: { id: a.id, tradeName: a.tradeName, logoUrl: a.logoUrl }, streamers: a.streamers.length, agencyCentavos: 42000, coins: 12000, valueCentavos: 84000,
      }));
      reply.top.agenciesBySize = Object.values(AGENCIES).map((a) => ({ agency: { id: a.id, tradeName: a.tradeName, logoUrl: a.logoUrl }, streamers: a.streamers.length }));
      reply.money = {
        soldCentavos: 99000 * days, purchases: 9 * days, buyers: 5 + days, platformCentavos: sum(reply.series),
        withdrawalsPending: { amountCentavos: 250000, count: 2 }, platformBalanceCentavos: 5000000,
        liabilities: { coinsCentavos: 1200000, streamerEarningCentavos: 860000, agencyEarningCentavos: 800000 },
      };
    } else {
      reply.money = { balanceCentavos: 800000 };
    }
    return reply;
  };

  r.route('GET', '/dashboard/streamer', (ctx) => {
    const user = requireUser(ctx);
    const g = given(ctx);
    if (g) return g.value;
    const w = windowOf(ctx);
    const s = series(w, `streamer:${user.id}`, 40000);
    return {
      earningCentavos: sum(s),
      balanceCentavos: 123450,
      gifts: 14 * s.length,
      coins: Math.round(sum(s) / 7),
      supporters: 3,
      series: s,
      topSupporters: [
        { user: summary('1'), coins: 2400 },
        { user: summary('8'), coins: 600 },
        { user: null, coins: 90 },
      ],
    };
  });

  r.route('GET', '/dashboard/agency/:id', (ctx) => {
    const a = agency(ctx);
    const g = given(ctx);
    if (g) return g.value;
    const w = windowOf(ctx);
    const s = series(w, `agency:${a.id}`, 60000);
    return {
      agencyEarningCentavos: sum(s),
      balanceCentavos: 800000,
      streamersEarningCentavos: sum(s) * 4,
      gifts: 90 * s.length,
      series: s,
      streamers: a.streamers.map((id) => {
        const u = store.user(id);
        return { nickname: u.nickname, pictureUrl: store.pictureUrl(u.picture), gifts: 40, coins: 3200, agencyCentavos: 4480 };
      }),
    };
  });

  r.route('GET', '/dashboard/platform', (ctx) => {
    admin(ctx);
    const g = given(ctx);
    if (g) return g.value;
    const w = windowOf(ctx);
    const s = series(w, 'platform', 150000);
    const days = s.length;
    return {
      purchases: [
        { provider: 'EFI', status: 'PAID', count: 7 * days, priceCentavos: 69000 * days },
        { provider: 'STRIPE', status: 'PAID', count: 2 * days, priceCentavos: 30000 * days },
        { provider: 'EFI', status: 'REFUNDED', count: 1, priceCentavos: 2490 },
        { provider: 'EFI', status: 'PENDING', count: 3, priceCentavos: 7470 },
      ],
      gifts: { valueCentavos: 12600 * days, count: 140 * days, platformCentavos: sum(s) },
      platformBalanceCentavos: 5000000,
      withdrawalsPending: { amountCentavos: 250000, count: 2 },
      users: { total: 8, new: 3 * days, streamers: 5, agencies: 1 },
      series: s,
      liabilities: { coinsCentavos: 1200000, streamerEarningCentavos: 860000, agencyEarningCentavos: 800000 },
    };
  });

  r.route('GET', '/dashboard/overview', (ctx) => {
    admin(ctx);
    const g = given(ctx);
    if (g) return g.value;
    return overview(ctx, null);
  });

  r.route('GET', '/dashboard/agency/:id/overview', (ctx) => {
    const a = agency(ctx);
    const g = given(ctx);
    if (g) return g.value;
    return overview(ctx, a);
  });

  r.route('GET', '/agency/pending/count', (ctx) => {
    admin(ctx);
    const g = given(ctx);
    if (g) return g.value;
    const n = store.settings.pendingAgencies;
    if (n !== undefined) return { pending: n };
    return { pending: store.pendingAgencyCount ? store.pendingAgencyCount() : 3 };
  });
};

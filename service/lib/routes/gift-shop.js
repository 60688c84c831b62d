'use strict';
// Spending coins on gifts and what follows from it: each user's favourite
// and recent gifts and confirmation setting, sending a gift (checked and
// charged, pushed to the broadcast, announced everywhere when dear), the
// streamers' fan clubs with their member lists and names, and the gift
// goals of a broadcast.
//
// The environment variable TAMVO_DEMO_GIFT_SECONDS makes a demo viewer send
// a gift that often in every broadcast someone is in (off by default, so
// tests see only their own gifts).

const { fail, requireUser, MSG_NOT_FOUND } = require('../http');
const { languageOf, giftList } = require('../gift-catalog');

const MSG_COINS = 'Moedas insuficientes';
const MSG_NO_GIFT = 'Presente não encontrado.';
const MSG_NO_USER = 'Usuário não encontrado.';
const MSG_FAVORITES = 'Escolha até 4 presentes.';
const MSG_CLUB_NAME = 'O nome do grupo precisa ter de 2 a 8 letras ou números, sem espaço.';
const MSG_NOT_STREAMER = 'Só quem faz a live pode mudar as metas.';
const MSG_GOALS = 'Escolha até 4 metas com um presente e uma quantidade.';

const MAX_FAVORITES = 4;
const MAX_GOALS = 4;
const MAX_LEVEL = 50;
const PAGE_SIZE = 5;
const ANNOUNCE_COINS = 1000; // a gift worth this much is announced in every broadcast
const TOP_ROWS = 3;
const STEP_LEVELS = [1, 10, 20, 30, 40, 50];

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const today = () => new Date().toISOString().slice(0, 10);

// Points at which a member level begins.
const pointsFor = (level) => 40 * (level - 1) * (level - 1);
function levelOf(points) {
  let level = 1;
  while (level < MAX_LEVEL && points >= pointsFor(level + 1)) level += 1;
  return level;
}

// Demo members of Luna's club (streamer 3), as the viewers list shows them.
const DEMO_MEMBERS = [
  [302, 1, true],
  [303, 12, true],
  [304, 23, false],
  [306, 34, true],
  [307, 45, true],
  [309, 50, true],
  [310, 50, false],
  [312, 8, true],
];

function freshState() {
  const clubs = new Map();
  const luna = { name: 'LUNA', custom: true, members: new Map() };
  DEMO_MEMBERS.forEach(([id, level, lit], i) => {
    luna.members.set(String(id), { points: pointsFor(level) + 5 * i, litDay: lit ? today() : null, at: i });
  });
  clubs.set('3', luna);
  return { mine: new Map(), clubs, spent: new Map() };
}

module.exports = function giftShopRoutes(r, { store, realtime }) {
  let s = freshState();
  const reset = store.reset.bind(store);
  store.reset = () => {
    reset();
    s = freshState();
  };

  const giftsFor = async (ctx) => giftList(store, languageOf(ctx));

  const mineOf = (user) => {
    const id = String(user.id);
    if (!s.mine.has(id)) s.mine.set(id, { favorites: [], recent: [], confirm: true });
    return s.mine.get(id);
  };

  // ---- fan clubs ------------------------------------------------------------

  const clubOf = (streamerId) => {
    const id = String(streamerId);
    if (!s.clubs.has(id)) s.clubs.set(id, { name: '', custom: false, members: new Map() });
    return s.clubs.get(id);
  };
  const clubName = (streamerId) => {
    const club = clubOf(streamerId);
    if (club.custom) return club.name;
    const u = store.user(streamerId);
    return u ? String(u.nickname || u.username || '').replace(/[^\p{L}\p{N}]/gu, '').slice(0, 8).toUpperCase() : '';
  };
  const memberRecord = (streamerId, userId) => {
    const m = clubOf(streamerId).members.get(String(userId));
    return m ? { level: levelOf(m.points), lit: m.litDay === today() } : null;
  };
  const memberGift = (gifts) => gifts.find((g) => g.member === true) || null;
  const summary = (u, streamerId) => {
    const member = memberRecord(streamerId, u.id);
    return store.userSummary(u, member ? { member } : {});
  };

  const tasks = (m) => [
    { key: 'watch', done: !!m && m.points % 2 === 1, points: 10 },
    { key: 'chat', done: false, points: 5 },
    { key: 'like', done: !!m && m.litDay === today(), points: 5 },
    { key: 'share', done: false, points: 20 },
  ];

  r.route('GET', '/member/:id', async (ctx) => {
    const user = requireUser(ctx);
    const streamer = store.user(ctx.params.id);
    if (!streamer) throw fail(404, MSG_NO_USER);
    const club = clubOf(streamer.id);
    const gift = memberGift(await giftsFor(ctx));
    const mine = String(user.id) === String(streamer.id);
    const m = club.members.get(String(user.id));
    const reply = {
      mine,
      club: {
        name: clubName(streamer.id),
        custom: club.custom,
        count: club.members.size,
        streamer: store.userSummary(streamer),
      },
      entryLevel: 20,
      idleDays: 14,
      decayPercent: 2,
      steps: STEP_LEVELS.map((level) => ({ level, points: pointsFor(level) })),
    };
    if (gift) reply.gift = gift;
    if (!mine) {
      if (!m) reply.me = { member: false };
      else {
        const level = levelOf(m.points);
        reply.me = {
          member: true,
          level,
          points: m.points,
          current: pointsFor(level),
          next: level < MAX_LEVEL ? pointsFor(level + 1) : null,
          lit: m.litDay === today(),
          idleDaysLeft: m.litDay === today() ? null : 3,
          tasks: tasks(m),
        };
      }
    }
    return reply;
  });

  // Members by points, best first; pages count from 0.
  r.route('GET', '/member/:id/list', (ctx) => {
    requireUser(ctx);
    const streamer = store.user(ctx.params.id);
    if (!streamer) throw fail(404, MSG_NO_USER);
    const page = Math.max(0, Number.parseInt(String(ctx.query.page || '0'), 10) || 0);
    const all = [...clubOf(streamer.id).members.entries()]
      .map(([id, m]) => ({ u: store.user(id), m }))
      .filter((row) => row.u)
      .sort((a, b) => b.m.points - a.m.points || a.m.at - b.m.at);
    const rows = all.slice(page * PAGE_SIZE, (page + 1) * PAGE_SIZE).map(({ u, m }) => ({
      user: summary(u, streamer.id),
      points: m.points,
    }));
    return { rows, more: (page + 1) * PAGE_SIZE < all.length };
  });

  r.route('PUT', '/member/club', (ctx) => {
    const user = requireUser(ctx);
    const body = isObject(ctx.body) ? ctx.body : {};
    const name = typeof body.name === 'string' ? body.name : null;
    if (name === null || (name !== '' && !/^[\p{L}\p{N}]{2,8}$/u.test(name))) throw fail(400, MSG_CLUB_NAME);
    const club = clubOf(user.id);
    club.custom = name !== '';
    club.name = name.toUpperCase();
    const live = store.liveOf(user.id);
    if (live) realtime.emit('live:club', { liveId: String(live.id), club: clubName(user.id) }, realtime.liveRoom(live.id));
    return { name: clubName(user.id) };
  });

  // ---- the user's gifts -----------------------------------------------------

  r.route('GET', '/wallet/gifts/mine', (ctx) => {
    const mine = mineOf(requireUser(ctx));
    return { favorites: mine.favorites, recent: mine.recent, confirm: mine.confirm };
  });

  r.route('PUT', '/wallet/gifts/favorites', (ctx) => {
    const mine = mineOf(requireUser(ctx));
    const body = isObject(ctx.body) ? ctx.body : {};
    const list = body.favorites;
    if (!Array.isArray(list) || list.length > MAX_FAVORITES || list.some((id) => !['string', 'number'].includes(typeof id))) {
      throw fail(400, MSG_FAVORITES);
    }
    mine.favorites = [...new Set(list.map(String))];
    return { favorites: mine.favorites };
  });

  r.route('PUT', '/wallet/gifts/confirm', (ctx) => {
    const mine = mineOf(requireUser(ctx));
    const body = isObject(ctx.body) ? ctx.body : {};
    mine.confirm = body.confirm !== false;
    return { confirm: mine.confirm };
  });

  // ---- sending --------------------------------------------------------------

  // Everything a gift does in its broadcast: the line, the top gifters,
  // the goals, a member line on joining, an announcement when dear.
  const pushGift = (live, sender, to, gift, quantity, joined, levelBefore) => {
    const liveId = String(live.id);
    const room = realtime.liveRoom(live.id);
    const line = {
      liveId,
      id: `g${Date.now()}${Math.floor(Math.random() * 1000)}`,
      type: 'gift',
      user: summary(sender, live.streamerId),
      gift,
      quantity,
    };
    if (String(to.id) !== String(live.streamerId)) line.to = { id: to.id, nickname: to.nickname };
    realtime.emit('live:gift', line, room);

    const coins = (Number(gift.coins) || 0) * quantity;
    const ranked = store.addGifter(live, sender.id, coins);
    realtime.emit('live:top', { liveId, top: ranked.slice(0, TOP_ROWS), count: ranked.length }, room);

    if (Array.isArray(live.goals) && live.goals.some((g) => String(g.gift.id) === String(gift.id))) {
      live.goals = live.goals.map((g) => (String(g.gift.id) === String(gift.id) ? { ...g, count: g.count + quantity } : g));
      realtime.emit('live:goals', { liveId, goals: live.goals }, room);
    }

    const member = memberRecord(live.streamerId, sender.id);
    if (joined) {
      realtime.emit('live:member', { liveId, type: 'member', user: summary(sender, live.streamerId), joined: true, level: 1 }, room);
      realtime.emit('live:club', { liveId, club: clubName(live.streamerId) }, room);
    } else if (member && member.level > levelBefore) {
      realtime.emit('live:member', { liveId, type: 'member', user: summary(sender, live.streamerId), level: member.level }, room);
    }

    if (coins >= ANNOUNCE_COINS) {
      const streamer = store.user(live.streamerId);
      realtime.emit('live:announce', {
        liveId,
        user: { id: sender.id, nickname: sender.nickname },
        streamer: streamer ? { id: streamer.id, nickname: streamer.nickname } : {},
        gift: { id: gift.id, name: gift.name, imageUrl: gift.imageUrl || null },
        quantity,
      });
    }
  };

  // Charges the sender and counts the gift; the reply carries the sender's
  // gifter level and fan-club standing.
  const send = (sender, gift, to, live, quantity) => {
    const price = (Number(gift.coins) || 0) * quantity;
    const acc = store.coinAccount(sender);
    if (acc.coins < price) throw fail(400, MSG_COINS);
    acc.coins -= price;

    const mine = mineOf(sender);
    mine.recent = [String(gift.id), ...mine.recent.filter((id) => id !== String(gift.id))].slice(0, 12);
    const spent = (s.spent.get(String(sender.id)) || 0) + price;
    s.spent.set(String(sender.id), spent);
    sender.level = Math.max(Number(sender.level) || 0, Math.min(60, Math.floor(Math.sqrt(spent / 10))));

    // Gifts to a streamer raise and light the sender's badge in that club;
    // the member gift makes the sender a member.
    const club = clubOf(to.id);
    let m = club.members.get(String(sender.id));
    const levelBefore = m ? levelOf(m.points) : 0;
    let joined = false;
    if (!m && gift.member === true) {
      m = { points: 0, litDay: null, at: club.members.size };
      club.members.set(String(sender.id), m);
      joined = true;
    }
    if (m) {
      m.points += price;
      m.litDay = today();
    }
    if (live) pushGift(live, sender, to, gift, quantity, joined, levelBefore);
    const member = m ? { level: levelOf(m.points), lit: true, ...(joined ? { joined: true } : {}) } : null;
    return { ok: true, coins: acc.coins, level: sender.level, member };
  };

  r.route('POST', '/wallet/gift', async (ctx) => {
    const sender = requireUser(ctx);
    const body = isObject(ctx.body) ? ctx.body : {};
    const gift = (await giftsFor(ctx)).find((g) => String(g.id) === String(body.GiftId));
    if (!gift) throw fail(404, MSG_NO_GIFT);
    const to = store.user(body.StreamerId);
    if (!to) throw fail(404, MSG_NO_USER);
    const quantity = Number.isInteger(body.quantity) && body.quantity >= 1 && body.quantity <= 99 ? body.quantity : 1;
    const live = body.LiveId === undefined || body.LiveId === null ? null : store.live(body.LiveId);
    if (body.LiveId !== undefined && body.LiveId !== null && !live) throw fail(404, MSG_NOT_FOUND);
    return send(sender, gift, to, live, quantity);
  });

  // ---- goals ----------------------------------------------------------------

  r.route('PUT', '/live/:id/goals', async (ctx) => {
    const user = requireUser(ctx);
    const live = store.live(ctx.params.id);
    if (!live) throw fail(404, MSG_NOT_FOUND);
    if (String(live.streamerId) !== String(user.id)) throw fail(403, MSG_NOT_STREAMER);
    const body = isObject(ctx.body) ? ctx.body : {};
    const list = body.goals;
    if (!Array.isArray(list) || list.length > MAX_GOALS) throw fail(400, MSG_GOALS);
    const gifts = await giftsFor(ctx);
    const goals = [];
    for (const entry of list) {
      const gift = isObject(entry) ? gifts.find((g) => String(g.id) === String(entry.GiftId)) : null;
      if (!gift || !Number.isInteger(entry.target) || entry.target < 1) throw fail(400, MSG_GOALS);
      const before = (live.goals || []).find((g) => String(g.gift.id) === String(gift.id));
      goals.push({ gift, count: before ? before.count : 0, target: entry.target });
    }
    live.goals = goals;
    realtime.emit('live:goals', { liveId: String(live.id), goals }, realtime.liveRoom(live.id));
    return { ok: true, goals };
  });

  // A scripted viewer's gift (the studio's test controls): paid for, then sent.
  store.demoGift = async (sender, giftId, live, to) => {
    const gift = (await giftsFor({ headers: {}, user: sender })).find((g) => String(g.id) === String(giftId));
    if (!gift) throw fail(404, MSG_NO_GIFT);
    store.coinAccount(sender).coins += Number(gift.coins) || 0;
    send(sender, gift, to || store.user(live.streamerId), live, 1);
  };

  // ---- the demo crowd -------------------------------------------------------

  const every = Number(process.env.TAMVO_DEMO_GIFT_SECONDS) || 0;
  if (every > 0) {
    const crowd = [...DEMO_MEMBERS.map(([id]) => id), 301, 305, 308, 311];
    let turn = 0;
    const timer = setInterval(async () => {
      const gifts = await giftsFor({ headers: {}, user: store.user(3) }).catch(() => []);
      const cheap = gifts.filter((g) => !g.member && (Number(g.coins) || 0) <= 2000);
      if (!cheap.length) return;
      for (const live of store.onAir()) {
        const members = realtime.io.sockets.adapter.rooms.get(realtime.liveRoom(live.id));
        if (!members || members.size === 0) continue;
        const sender = store.user(crowd[turn % crowd.length]);
        const gift = cheap[(turn * 7) % cheap.length];
        turn += 1;
        const streamer = store.user(live.streamerId);
        if (!sender || !streamer) continue;
        store.coinAccount(sender).coins += Number(gift.coins) || 0;
        try {
          send(sender, gift, streamer, live, 1);
        } catch {
          /* a demo gift that fails is skipped */
        }
      }
    }, every * 1000);
    timer.unref();
  }
};

'use strict';
// The live room's lists: the gift catalogue (names in the request's
// language), who is watching a broadcast, who gave most, the streamer's
// place in today's ranking, and removing or muting a viewer. Demo viewers
// carry gifter levels across the tiers, fan-club memberships across the
// member tiers (lit and unlit), and one of them is muted.
//
// The room of a broadcast: GET /live/{id}; joining (`live:join` with the
// whole snapshot, `live:peek`) and its refusals; chat, pins and likes relayed
// to the room; arrivals and counts; muting and removing (moderators and the
// streamer) pushed to the person concerned; the guest-seat calls; and a demo
// crowd that chats, likes and enters.
//
// Test settings: `giftsNotList` answers the catalogue with an object;
// `viewersNoCount` leaves the viewer count out of the viewers list;
// `seatReply` is the status a seat request gets ("REQUESTED" by default);
// `crowd` {lines, likes, entries} per second (off unless set; `./dev run`
// sets TAMVO_DEMO_CROWD).

const { encodeRgb } = require('../png');
const { bytes, fail, requireUser, MSG_NOT_FOUND } = require('../http');
const room = require('../live-room');
const { GIFTS, GIFT_COLORS, languageOf, giftList } = require('../gift-catalog');

const MSG_NO_VIEWER = 'Essa pessoa não está nesta live.';
const MSG_NOT_MOD = 'Só quem modera a live pode fazer isso.';

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// Demo viewers: gifter levels across the tiers and memberships across the
// member tiers of Luna's club (live 101).
const VIEWERS = [
  { id: 301, username: 'cadu', nickname: 'Cadu', level: 0 },
  { id: 302, username: 'dani', nickname: 'Dani', level: 3, member: { level: 1, lit: true } },
  { id: 303, username: 'enzo', nickname: 'Enzo', level: 8, member: { level: 12 } },
  { id: 304, username: 'flor', nickname: 'Flor 🌸', level: 13, member: { level: 23, lit: false } },
  { id: 305, username: 'gabi', nickname: 'Gabi', level: 19 },
  { id: 306, username: 'hugo', nickname: 'Hugo', level: 24, member: { level: 34, lit: true } },
  { id: 307, username: 'iris', nickname: 'Íris', level: 28, member: { level: 45, lit: true } },
  { id: 308, username: 'joao', nickname: 'João', level: 33 },
  { id: 309, username: 'kaka', nickname: 'Kaká', level: 37, member: { level: 50, lit: true } },
  { id: 310, username: 'lia', nickname: 'Lia', level: 42, member: { level: 50, lit: false } },
  { id: 311, username: 'mel', nickname: 'Mel', level: 47, picture: 'avatar-3.png' },
  { id: 312, username: 'nina', nickname: 'Nina', level: 55, member: { level: 8, lit: true }, picture: 'avatar-5.png' },
];

function freshState(store) {
  for (const v of VIEWERS) {
    store.users.set(String(v.id), {
      id: v.id,
      username: v.username,
      nickname: v.nickname,
      name: v.nickname,
      email: `${v.username}@tamvo.test`,
      password: 'tamvo123',
      bio: '',
      emailVerified: true,
      picture: v.picture || null,
      level: v.level,
      followers: 0,
      following: 0,
      permission: 0,
    });
  }
  const members = new Map(); // `${streamerId}/${userId}` -> MemberRecord
  for (const v of VIEWERS) if (v.member) members.set(`3/${v.id}`, { ...v.member });
  return {
    members,
    viewers: new Map([['101', VIEWERS.map((v) => v.id).concat([1])]]),
    muted: new Map([['101', new Set([305])]]),
    gifters: new Map([
      [
        '101',
        [
          [312, 52000],
          [309, 18800],
          [311, 9400],
          [306, 2210],
          [302, 15],
        ],
      ],
    ]),
    ranking: new Map([
      ['3', 4],
      ['4', 27],
    ]),
    // Theo moderates Luna's broadcast.
    mods: new Map([['101', new Set([8])]]),
  };
}

module.exports = function liveRoutes(r, { store, realtime }) {
  let s = freshState(store);
  const reset = store.reset.bind(store);
  store.reset = () => {
    reset();
    s = freshState(store);
  };

  const liveOf = (id) => {
    const live = store.live(id);
    if (!live) throw fail(404, MSG_NOT_FOUND);
    return live;
  };
  const memberOf = (streamerId, userId) => s.members.get(`${streamerId}/${userId}`) || null;
  const viewerRow = (live, u) => {
    const extra = {};
    const member = memberOf(live.streamerId, u.id);
    if (member) extra.member = member;
    if ((s.muted.get(String(live.id)) || new Set()).has(u.id)) extra.muted = true;
    return store.userSummary(u, extra);
  };

  r.route('GET', '/wallet/gifts', (ctx) => {
    requireUser(ctx);
    const rows = giftList(store, languageOf(ctx));
    if (store.settings.giftsNotList) return { rows };
    return rows;
  });

  // A small square in the gift's colour.
  r.route('GET', '/file/gift/:name', (ctx) => {
    const id = Number.parseInt(String(ctx.params.name), 10);
    const gift = GIFTS[id - 1];
    if (!gift) throw fail(404, MSG_NOT_FOUND);
    const [cr, cg, cb] = GIFT_COLORS[gift[0]] || [200, 200, 200];
    const png = encodeRgb(64, 64, (x, y) => {
      const d = Math.hypot(x - 31.5, y - 31.5);
      return d < 26 ? [cr, cg, cb] : [20, 16, 30];
    });
    return bytes(200, png, 'image/png');
  });

  r.route('GET', '/live/:id/viewers', (ctx) => {
    requireUser(ctx);
    const live = liveOf(ctx.params.id);
    const ids = s.viewers.get(String(live.id)) || [];
    const rows = ids.map((id) => store.user(id)).filter(Boolean).map((u) => viewerRow(live, u));
    if (store.settings.viewersNoCount) return { rows };
    return { rows, viewers: rows.length + 40 };
  });

  r.route('GET', '/live/:id/gifters', (ctx) => {
    requireUser(ctx);
    const live = liveOf(ctx.params.id);
    return { rows: topOf(live) };
  });

  r.route('GET', '/ranking/streamer/:id', (ctx) => {
    requireUser(ctx);
    const day = s.ranking.get(String(ctx.params.id));
    return day === undefined ? {} : { day };
  });

  const isMod = (live, u) =>
    !!u &&
    ((s.mods.get(String(live.id)) || new Set()).has(Number(u.id)) || (store.isModeratorOf ? store.isModeratorOf(live.streamerId, u.id) : false));
  // The guest seats let a broadcast's moderators take a guest off its seat.
  store.isLiveModerator = isMod;
  const isMuted = (live, id) => (s.muted.get(String(live.id)) || new Set()).has(Number(id));
  // The streamer, the broadcast's moderators and administrators moderate.
  const moderator = (ctx, live) => {
    const u = requireUser(ctx);
    if (String(live.streamerId) !== String(u.id) && !isMod(live, u) && !store.isAdmin(u)) throw fail(403, MSG_NOT_MOD);
    return u;
  };

  // The studio's scripted viewers come and go through this list.
  store.viewerIds = (liveId) => {
    if (!s.viewers.has(String(liveId))) s.viewers.set(String(liveId), []);
    return s.viewers.get(String(liveId));
  };

  const rooms = room({ r, store, realtime, isMod, isMuted, memberOf, viewerRow, top: (live) => topOf(live), liveOf });
  const topOf = (live) =>
    (s.gifters.get(String(live.id)) || []).map(([id, coins]) => ({ user: viewerRow(live, store.user(id)), coins }));
  // A gift moves its sender up the broadcast's gifters; the rows as the
  // join reply gives them.
  store.addGifter = (live, userId, coins) => {
    const rows = s.gifters.get(String(live.id)) || [];
    const at = rows.findIndex(([id]) => String(id) === String(userId));
    if (at >= 0) rows[at] = [rows[at][0], rows[at][1] + coins];
    else rows.push([Number(userId), coins]);
    rows.sort((a, b) => b[1] - a[1]);
    s.gifters.set(String(live.id), rows);
    return topOf(live);
  };

  r.route('POST', '/live/:id/kick', (ctx) => {
    const live = liveOf(ctx.params.id);
    moderator(ctx, live);
    const body = isObject(ctx.body) ? ctx.body : {};
    const ids = s.viewers.get(String(live.id)) || [];
    const at = ids.findIndex((id) => String(id) === String(body.UserId));
    if (at < 0) throw fail(404, MSG_NO_VIEWER);
    s.viewers.set(String(live.id), ids.filter((id) => String(id) !== String(body.UserId)));
    rooms.kicked(live, body.UserId);
    return { ok: true };
  });

  r.route('POST', '/live/:id/mute', (ctx) => {
    const live = liveOf(ctx.params.id);
    moderator(ctx, live);
    const body = isObject(ctx.body) ? ctx.body : {};
    const id = Number(body.UserId);
    if (!store.user(id)) throw fail(404, MSG_NO_VIEWER);
    const set = s.muted.get(String(live.id)) || new Set();
    if (body.muted === true) set.add(id);
    else set.delete(id);
    s.muted.set(String(live.id), set);
    realtime.emit('live:muted', { liveId: String(live.id), muted: body.muted === true }, realtime.userRoom(id));
    return { ok: true, muted: body.muted === true };
  });
};

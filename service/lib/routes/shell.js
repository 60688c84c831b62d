'use strict';
// The app shell: the broadcasts on air for Home's rail and the nearby
// location the client sends.

const { fail, requireUser } = require('../http');

const MSG_BAD_POSITION = 'Localização inválida.';

module.exports = function shellRoutes(r, { store }) {
  // GET /live?tab=foryou&limit=N&page=P: broadcasts on air, most watched first
  // ("following": only streamers the viewer follows).
  // The test setting `noLives` answers an empty list; `liveRows: N` answers N
  // rows whatever the limit (a server that ignores it).
  r.route('GET', '/live', (ctx) => {
    if (store.settings.noLives) return { rows: [], more: false };
    const flood = Number(store.settings.liveRows) || 0;
    if (flood > 0) {
      const first = store.onAir().map((l) => store.liveRecord(l))[0] || {};
      const rows = Array.from({ length: flood }, (_, i) => ({ ...first, id: `flood-${i}`, title: `Live ${i}` }));
      return { rows, more: false };
    }
    const limit = Math.max(1, Math.min(50, Number.parseInt(ctx.query.limit, 10) || 20));
    const page = Math.max(1, Number.parseInt(ctx.query.page, 10) || 1);
    const followed = ctx.query.tab === 'following' && store.social ? new Set(store.social.followingOf(ctx.user && ctx.user.id).map(String)) : null;
    let all = store
      .onAir()
      .filter((l) => !followed || followed.has(String(l.streamerId)))
      .sort((a, b) => (Number(b.viewers) || 0) - (Number(a.viewers) || 0))
      .map((l) => store.liveRecord(l));
    // The test setting `manyLives: N` adds N made-up broadcasts after the real ones.
    const many = Number(store.settings.manyLives) || 0;
    if (many > 0 && all.length) {
      const made = Array.from({ length: many }, (_, i) => ({ ...all[i % all.length], id: `many-${i + 1}`, title: `Live ${i + 1}` }));
      all = all.concat(made);
    }
    const rows = all.slice((page - 1) * limit, page * limit);
    return { rows, more: page * limit < all.length };
  });

  // PUT /user/nearby/location {latitude, longitude}: kept on the user.
  r.route('PUT', '/user/nearby/location', (ctx) => {
    const user = requireUser(ctx);
    const body = ctx.body && typeof ctx.body === 'object' && !Array.isArray(ctx.body) ? ctx.body : {};
    const { latitude, longitude } = body;
    const valid = (v, max) => typeof v === 'number' && Number.isFinite(v) && Math.abs(v) <= max;
    if (!valid(latitude, 90) || !valid(longitude, 180)) throw fail(400, MSG_BAD_POSITION);
    user.location = { latitude, longitude, at: new Date().toISOString() };
    return { ok: true };
  });
};

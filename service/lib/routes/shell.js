'use strict';
// The app shell: the broadcasts on air for Home's rail and the nearby
// location the client sends.

const { fail, requireUser } = require('../http');

const MSG_BAD_POSITION = 'Localização inválida.';

module.exports = function shellRoutes(r, { store }) {
  // GET /live?tab=foryou&limit=N: broadcasts on air, most watched first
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
    const followed = ctx.query.tab === 'following' && store.followingOf ? new Set(store.followingOf(ctx.user && ctx.user.id).map(String)) : null;
    const rows = store
      .onAir()
      .filter((l) => !followed || followed.has(String(l.streamerId)))
      .sort((a, b) => (Number(b.viewers) || 0) - (Number(a.viewers) || 0))
      .slice(0, limit)
      .map((l) => store.liveRecord(l));
    return { rows, more: false };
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

'use strict';
// Live media through the API: publishing (offer in, answer out), watching
// (offer out, answer in), previews and invisible watches, entering and
// leaving, and the ICE servers.

const crypto = require('node:crypto');
const { fail, requireUser, MSG_NOT_FOUND } = require('../http');
const { MediaHub, SdpError } = require('../media');

const MSG_ENDED = 'Esta live já terminou.';
const MSG_NOT_YOURS = 'Só quem faz a live pode transmitir nela.';
const MSG_BAD_SDP = 'Não conseguimos conectar o vídeo. Tente de novo.';
const MSG_NO_WATCH = 'Essa conexão de vídeo expirou. Tente de novo.';
const MSG_BAD_PREVIEW = 'Essa prévia expirou.';

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const bodyOf = (ctx) => (isObject(ctx.body) ? ctx.body : {});
const token = () => crypto.randomBytes(16).toString('hex');

module.exports = function liveMediaRoutes(r, { store }) {
  const hub = new MediaHub({ settings: () => store.settings });
  // The studio's routes end broadcasts' media and watch them in tests.
  store.mediaHub = hub;
  // watcher tokens: preview and guest tokens -> { liveId, userId, watcherId, kind }
  let tokens = new Map();
  // the latest plain watch of a user in a broadcast, waiting for its answer or counted
  let plain = new Map(); // `${userId}/${liveId}` -> watcher id
  let counted = new Map(); // `${userId}/${liveId}` -> watcher id

  // /__test/reset restores the store; the media state goes with it.
  const resetStore = store.reset.bind(store);
  store.reset = () => {
    resetStore();
    hub.reset();
    tokens = new Map();
    plain = new Map();
    counted = new Map();
  };

  function onAir(ctx) {
    const live = store.live(ctx.params.id);
    if (!live) throw fail(404, MSG_NOT_FOUND);
    if (live.status === 'ENDED') throw fail(410, MSG_ENDED);
    return live;
  }

  async function answerOffer(liveId, key, sdp) {
    try {
      return await hub.publish(liveId, key, sdp);
    } catch (err) {
      if (err instanceof SdpError) throw fail(400, MSG_BAD_SDP);
      throw err;
    }
  }

  async function applyAnswer(watcherId, sdp) {
    try {
      await hub.answer(watcherId, sdp);
    } catch (err) {
      if (err instanceof SdpError) throw fail(400, MSG_BAD_SDP);
      throw fail(404, MSG_NO_WATCH);
    }
  }

  function count(live, userId, watcherId) {
    const k = `${userId}/${live.id}`;
    if (!counted.has(k)) live.viewers = (Number(live.viewers) || 0) + 1;
    counted.set(k, watcherId);
  }

  // A test drops a feed's publisher connection on the media server's side,
  // as a media server that restarted or lost it would.
  r.route('POST', '/__test/media/close', (ctx) => {
    const body = bodyOf(ctx);
    hub.closeFeed(String(body.liveId), typeof body.key === 'string' ? body.key : 'host');
    return { ok: true };
  });

  r.route('GET', '/live/ice', async (ctx) => {
    requireUser(ctx);
    return { iceServers: await hub.iceServers() };
  });

  r.route('POST', '/live/:id/publish', async (ctx) => {
    const user = requireUser(ctx);
    const live = onAir(ctx);
    if (String(live.streamerId) !== String(user.id)) throw fail(403, MSG_NOT_YOURS);
    const answer = await answerOffer(live.id, 'host', bodyOf(ctx).sdp);
    return { ok: true, answer };
  });

  r.route('POST', '/live/:id/guests/publish', async (ctx) => {
    const user = requireUser(ctx);
    const live = onAir(ctx);
    const answer = await answerOffer(live.id, `guest:${user.id}`, bodyOf(ctx).sdp);
    return { ok: true, answer };
  });

  r.route('POST', '/live/:id/watch', async (ctx) => {
    const user = requireUser(ctx);
    const live = onAir(ctx);
    const body = bodyOf(ctx);
    const ghost = body.ghost === true;
    const preview = !ghost && body.preview === true;
    // Only administrators may watch unseen; anyone else is not confirmed.
    if (ghost && !store.isAdmin(user)) return { ghost: false };
    const iceServers = await hub.iceServers();
    const w = await hub.watch(live.id, 'host', { generate: true });
    const reply = { offer: w.offer, iceServers };
    if (ghost || preview) {
      const t = token();
      tokens.set(t, { liveId: String(live.id), userId: String(user.id), watcherId: w.id, kind: 'preview' });
      reply.preview = t;
      if (ghost) reply.ghost = true;
    } else {
      const k = `${user.id}/${live.id}`;
      const old = plain.get(k);
      if (old && old !== counted.get(k)) hub.drop(old);
      plain.set(k, w.id);
    }
    return reply;
  });

  r.route('POST', '/live/:id/answer', async (ctx) => {
    const user = requireUser(ctx);
    const live = onAir(ctx);
    const body = bodyOf(ctx);
    if (typeof body.preview === 'string' && body.preview) {
      const t = tokens.get(body.preview);
      if (!t || t.kind !== 'preview' || t.liveId !== String(live.id) || t.userId !== String(user.id)) {
        throw fail(404, MSG_NO_WATCH);
      }
      await applyAnswer(t.watcherId, body.sdp);
      return { ok: true };
    }
    const k = `${user.id}/${live.id}`;
    const watcherId = plain.get(k);
    if (!watcherId) throw fail(404, MSG_NO_WATCH);
    await applyAnswer(watcherId, body.sdp);
    const prev = counted.get(k);
    if (prev && prev !== watcherId) hub.drop(prev);
    count(live, user.id, watcherId);
    return { ok: true };
  });

  r.route('POST', '/live/:id/enter', (ctx) => {
    const user = requireUser(ctx);
    const live = onAir(ctx);
    const t = tokens.get(bodyOf(ctx).preview);
    if (!t || t.kind !== 'preview' || t.liveId !== String(live.id) || t.userId !== String(user.id)) {
      throw fail(400, MSG_BAD_PREVIEW);
    }
    tokens.delete(bodyOf(ctx).preview);
    count(live, user.id, t.watcherId);
    return { ok: true, viewers: live.viewers };
  });

  r.route('POST', '/live/:id/leave', (ctx) => {
    const user = requireUser(ctx);
    const live = store.live(ctx.params.id);
    if (!live) throw fail(404, MSG_NOT_FOUND);
    const k = `${user.id}/${live.id}`;
    const watcherId = counted.get(k);
    if (watcherId) {
      counted.delete(k);
      if (plain.get(k) === watcherId) plain.delete(k);
      hub.drop(watcherId);
      live.viewers = Math.max(0, (Number(live.viewers) || 0) - 1);
    }
    return { ok: true };
  });

  r.route('POST', '/live/:id/guests/:guestId/watch', async (ctx) => {
    const user = requireUser(ctx);
    const live = onAir(ctx);
    const guestId = String(ctx.params.guestId);
    const iceServers = await hub.iceServers();
    const w = await hub.watch(live.id, `guest:${guestId}`);
    const t = token();
    tokens.set(t, { liveId: String(live.id), userId: String(user.id), watcherId: w.id, kind: `guest:${guestId}` });
    return { offer: w.offer, iceServers, token: t };
  });

  r.route('POST', '/live/:id/guests/:guestId/answer', async (ctx) => {
    const user = requireUser(ctx);
    const live = onAir(ctx);
    const body = bodyOf(ctx);
    const t = typeof body.token === 'string' ? tokens.get(body.token) : null;
    if (
      !t ||
      t.kind !== `guest:${ctx.params.guestId}` ||
      t.liveId !== String(live.id) ||
      t.userId !== String(user.id)
    ) {
      throw fail(404, MSG_NO_WATCH);
    }
    tokens.delete(body.token);
    await applyAnswer(t.watcherId, body.sdp);
    return { ok: true };
  });
};

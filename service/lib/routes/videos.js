'use strict';
// Short videos: the video files (byte ranges, with settings to delay or cut a
// download), one video, its view, like, caption and removal.

const path = require('node:path');
const { fail, requireUser, MSG_NOT_FOUND } = require('../http');
const clips = require('../clips');

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

const PARAM_KEYS = ['videoMaxSeconds', 'videoMaxMb', 'videoPerDay', 'videoLiveEvery'];
const DEFAULT_PARAMS = () => ({ videoMaxSeconds: 60, videoMaxMb: 100, videoPerDay: 5, videoLiveEvery: 4 });

module.exports = function videoRoutes(r, { store }) {
  const params = () => {
    if (!store.params) store.params = DEFAULT_PARAMS();
    return store.params;
  };
  const requireAdmin = (ctx) => {
    const u = requireUser(ctx);
    if (!store.isAdmin(u)) throw fail(403, 'Só administradores podem fazer isso.');
    return u;
  };

  // Platform parameters (admin): keys present change, null clears.
  r.route('GET', '/param', (ctx) => {
    requireAdmin(ctx);
    return { ...params() };
  });
  r.route('PUT', '/param', (ctx) => {
    requireAdmin(ctx);
    if (!isObject(ctx.body)) throw fail(400, 'Envie um objeto JSON.');
    const p = params();
    for (const [k, v] of Object.entries(ctx.body)) {
      if (PARAM_KEYS.includes(k) && v !== null && (!Number.isInteger(v) || v < 0)) {
        throw fail(400, 'Use números inteiros.');
      }
      if (v === null) delete p[k];
      else p[k] = v;
    }
    return { ...p };
  });

  r.route('GET', '/video/admin/usage', (ctx) => {
    requireAdmin(ctx);
    const all = [...store.videos.values()].filter((v) => !v.deleted);
    return {
      videos: all.filter((v) => v.status === 'READY').length,
      used: 734003200,
      free: 53687091200,
      processing: all.filter((v) => v.status === 'PROCESSING').length,
      traffic: { today: 1610612736, yesterday: 2147483648, last7: 12884901888 },
    };
  });
  r.route('GET', '/media/video/:name', async (ctx) => {
    const name = ctx.params.name;
    if (!/^[\w.-]+\.mp4$/.test(name) || !(await clips.sendClip(ctx, path.join(clips.DIR, name), store.settings))) {
      throw fail(404, MSG_NOT_FOUND);
    }
  });

  const videoOf = (ctx) => {
    const v = store.video(ctx.params.id);
    if (!v || v.deleted) throw fail(404, 'Esse vídeo não está mais disponível.');
    return v;
  };

  // One user's videos, newest first, 12 a page.
  r.route('GET', '/video/user/:userId', (ctx) => {
    const u = requireUser(ctx);
    const page = Math.max(1, Number.parseInt(ctx.query.page, 10) || 1);
    const all = [...store.videos.values()]
      .filter((v) => !v.deleted && String(v.authorId) === String(ctx.params.userId))
      .sort((a, b) => String(b.createdAt).localeCompare(String(a.createdAt)));
    const rows = all.slice((page - 1) * 12, page * 12).map((v) => store.videoRecord(v, u));
    return { rows, total: all.length };
  });

  r.route('GET', '/video/:id', (ctx) => {
    const u = requireUser(ctx);
    return store.videoRecord(videoOf(ctx), u);
  });

  r.route('POST', '/video/:id/view', (ctx) => {
    requireUser(ctx);
    const v = videoOf(ctx);
    v.views += 1;
    return { views: v.views };
  });

  const like = (on) => (ctx) => {
    const u = requireUser(ctx);
    const v = videoOf(ctx);
    v.likedBy = v.likedBy || new Set();
    const had = v.likedBy.has(String(u.id));
    if (on && !had) {
      v.likedBy.add(String(u.id));
      v.likes += 1;
    }
    if (!on && had) {
      v.likedBy.delete(String(u.id));
      v.likes = Math.max(0, v.likes - 1);
    }
    return { likes: v.likes };
  };
  r.route('POST', '/video/:id/like', like(true));
  r.route('DELETE', '/video/:id/like', like(false));

  r.route('PUT', '/video/:id', (ctx) => {
    const u = requireUser(ctx);
    const v = videoOf(ctx);
    if (String(v.authorId) !== String(u.id)) throw fail(403, 'Só quem postou pode editar a legenda.');
    const caption = isObject(ctx.body) ? ctx.body.caption : undefined;
    if (typeof caption !== 'string') throw fail(400, 'Legenda inválida.');
    if (caption.length > 300) throw fail(400, 'A legenda pode ter até 300 caracteres.');
    v.caption = caption;
    return { caption: v.caption };
  });

  r.route('DELETE', '/video/:id', (ctx) => {
    const u = requireUser(ctx);
    const v = videoOf(ctx);
    if (String(v.authorId) !== String(u.id) && !store.isAdmin(u)) {
      throw fail(403, 'Você não pode apagar esse vídeo.');
    }
    v.deleted = true;
    return { ok: true };
  });
};

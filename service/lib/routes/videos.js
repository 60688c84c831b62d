'use strict';
// Short videos: the video files (byte ranges, with settings to delay or cut a
// download), one video, its view, like, caption and removal.

const path = require('node:path');
const { fail, requireUser, MSG_NOT_FOUND } = require('../http');
const clips = require('../clips');

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

module.exports = function videoRoutes(r, { store }) {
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

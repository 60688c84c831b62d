'use strict';
// Short videos: the video files (byte ranges, with settings to delay or cut a
// download), the feed, posting, one video, its view, like, caption and removal.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { fail, requireUser, MSG_NOT_FOUND } = require('../http');
const clips = require('../clips');
const demo = require('../demo');

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

module.exports = function videoRoutes(r, { store }) {
  const requireAdmin = (ctx) => {
    const u = requireUser(ctx);
    if (!store.isAdmin(u)) throw fail(403, 'Só administradores podem fazer isso.');
    return u;
  };

  // The four video keys of GET/PUT /param live with the platform's (routes/params.js).
  const params = () => store.platformParams();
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
  // Test setting `videoHostile` answers the video files with: 'playlist' an
  // HLS playlist whose segment is the clip's local file, 'downgrade' a
  // redirect to the plain-HTTP copy of the API, 'text' a text body, 'huge' a
  // declared 2 GB body that never comes, 'moved' a redirect to the same file
  // on this host (`?moved=1`), 'giant' ISO media whose second box declares
  // 2 GiB, followed by zeros up to 1 GiB as fast as they are read; its log
  // entry counts the bytes that went (`sent`) and says when the link closed
  // (`closed`).
  const hostileVideo = (ctx, name) => {
    const mode = store.settings.videoHostile;
    const { res } = ctx;
    if (mode === 'moved' && ctx.query.moved === undefined) {
      res.writeHead(302, { location: `/media/video/${name}?moved=1` });
      res.end();
      return true;
    }
    if (mode === 'playlist') {
      const body = `#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:5.0,\nfile://${path.join(clips.DIR, name)}\n#EXT-X-ENDLIST\n`;
      res.writeHead(200, { 'content-type': 'application/vnd.apple.mpegurl', 'content-length': Buffer.byteLength(body) });
      res.end(body);
    } else if (mode === 'downgrade' && ctx.headers.host !== new URL(store.plainUrl).host) {
      res.writeHead(302, { location: `${store.plainUrl}/media/video/${name}` });
      res.end();
    } else if (mode === 'text') {
      const body = 'this is not a video\n'.repeat(50);
      res.writeHead(200, { 'content-type': 'video/mp4', 'content-length': body.length });
      res.end(body);
    } else if (mode === 'giant') {
      const entry = ctx.logEntry || {};
      entry.sent = 0;
      entry.closed = false;
      const start = Buffer.alloc(32);
      start.write('00000018667479706973736f6d0000000069736f6d6d703431', 0, 'hex');
      start.writeUInt32BE(0x80000000, 24);
      start.write('moov', 28, 'ascii');
      const zeros = Buffer.alloc(64 * 1024);
      let left = 1024 ** 3 - start.length;
      res.writeHead(200, { 'content-type': 'video/mp4' });
      res.on('error', () => {});
      res.on('close', () => {
        entry.closed = true;
      });
      const send = (piece) => {
        entry.sent += piece.length;
        return res.write(piece);
      };
      const pump = () => {
        while (left > 0 && !res.destroyed) {
          const piece = left >= zeros.length ? zeros : zeros.subarray(0, left);
          left -= piece.length;
          if (!send(piece)) return res.once('drain', pump);
        }
        if (!res.destroyed) res.end();
      };
      send(start);
      pump();
    } else if (mode === 'huge') {
      res.writeHead(200, { 'content-type': 'video/mp4', 'content-length': 2 * 1024 * 1024 * 1024 });
      // Node holds the headers until a body byte: send them now.
      res.flushHeaders();
      ctx.req.on('close', () => res.destroy());
    } else {
      return false;
    }
    return true;
  };
  r.route('GET', '/media/video/:name', async (ctx) => {
    const name = ctx.params.name;
    if (/^[\w.-]+\.mp4$/.test(name) && hostileVideo(ctx, name)) return;
    if (!/^[\w.-]+\.mp4$/.test(name) || !(await clips.sendClip(ctx, path.join(clips.DIR, name), store.settings))) {
      throw fail(404, MSG_NOT_FOUND);
    }
  });

  // The feed: ready videos, 10 a page, "foryou" skipping the ids the client
  // has seen, "following" by page and only authors the viewer follows.
  // Test settings: `feedVideos: N` adds N more ready videos (ids from 5000),
  // `feedReply` answers that value as it stands.
  const FEED_PAGE = 10;
  const addFeedVideos = (n) => {
    const base = demo.videos();
    for (let i = 0; i < n; i++) {
      const id = 5000 + i;
      if (store.videos.has(String(id))) continue;
      const b = base[i % base.length];
      store.videos.set(String(id), { ...b, id, caption: `Vídeo ${id}`, createdAt: b.createdAt });
    }
  };
  r.route('GET', '/video/feed', (ctx) => {
    const u = requireUser(ctx);
    if (store.settings.feedReply !== undefined) return store.settings.feedReply;
    addFeedVideos(Number(store.settings.feedVideos) || 0);
    const tab = ctx.query.tab === 'following' ? 'following' : 'foryou';
    let all = [...store.videos.values()]
      .filter((v) => !v.deleted && v.status === 'READY')
      .sort((a, b) => Number(a.id) - Number(b.id));
    let rows;
    if (tab === 'following') {
      const followed = new Set((store.social ? store.social.followingOf(u.id) : []).map(String));
      all = all.filter((v) => followed.has(String(v.authorId)));
      const page = Math.max(1, Number.parseInt(ctx.query.page, 10) || 1);
      rows = all.slice((page - 1) * FEED_PAGE, page * FEED_PAGE);
    } else {
      const skip = new Set(String(ctx.query.skip || '').split(',').filter(Boolean));
      rows = all.filter((v) => !skip.has(String(v.id))).slice(0, FEED_PAGE);
    }
    // Test setting `feedLiveEvery` answers that value ("omit" leaves it out).
    const liveEvery = 'feedLiveEvery' in store.settings ? store.settings.feedLiveEvery : params().videoLiveEvery;
    const reply = { rows: rows.map((v) => store.videoRecord(v, u)) };
    if (liveEvery !== undefined && liveEvery !== 'omit') reply.liveEvery = liveEvery;
    return reply;
  });

  // Posting: the limits, the record (PROCESSING until its file came and was
  // prepared) and the file, whose real length decides `cut`. Test setting
  // `videoPrepareMs` (default 1500) is how long preparing takes.
  const limits = () => {
    // Test setting `videoLimits` answers that record as it stands.
    if (store.settings.videoLimits) return store.settings.videoLimits;
    const p = params();
    return { maxSeconds: p.videoMaxSeconds, maxMb: p.videoMaxMb, perDay: p.videoPerDay };
  };
  r.route('GET', '/video/limits', (ctx) => {
    requireUser(ctx);
    return limits();
  });
  const uploads = path.join(os.tmpdir(), `tamvo-uploads-${process.pid}`);
  r.route('POST', '/video', (ctx) => {
    const u = requireUser(ctx);
    const caption = isObject(ctx.body) ? ctx.body.caption : undefined;
    if (typeof caption !== 'string') throw fail(400, 'Legenda inválida.');
    if (caption.length > 300) throw fail(400, 'A legenda pode ter até 300 caracteres.');
    const today = new Date().toISOString().slice(0, 10);
    const mine = [...store.videos.values()].filter(
      (v) => String(v.authorId) === String(u.id) && !v.deleted && String(v.createdAt).slice(0, 10) === today,
    );
    const perDay = limits().perDay;
    if (Number.isInteger(perDay) && mine.length >= perDay) {
      throw fail(429, `Você já postou ${perDay} vídeos hoje. Tente amanhã.`);
    }
    const id = Math.max(9000, ...[...store.videos.keys()].map(Number)) + 1;
    store.videos.set(String(id), {
      id,
      authorId: u.id,
      caption,
      file: null,
      cover: 'cover-1.png',
      width: 360,
      height: 640,
      views: 0,
      likes: 0,
      comments: 0,
      status: 'PROCESSING',
      createdAt: new Date().toISOString(),
    });
    return { id };
  });
  r.route('PUT', '/video/:id/file', (ctx) => {
    const u = requireUser(ctx);
    const v = videoOf(ctx);
    if (String(v.authorId) !== String(u.id)) throw fail(403, 'Esse vídeo não é seu.');
    if (v.file) throw fail(409, 'Esse vídeo já foi enviado.');
    const maxMb = limits().maxMb;
    if (Number.isInteger(maxMb) && ctx.raw.length > maxMb * 1048576) {
      throw fail(413, `O vídeo passa de ${maxMb} MB.`);
    }
    const seconds = clips.mp4Seconds(ctx.raw);
    if (seconds === null) throw fail(400, 'Não conseguimos ler esse vídeo.');
    fs.mkdirSync(uploads, { recursive: true });
    const name = `upload-${v.id}.mp4`;
    fs.writeFileSync(path.join(uploads, name), ctx.raw);
    v.file = name;
    v.uploaded = true;
    const maxSeconds = limits().maxSeconds;
    const cut = Number.isInteger(maxSeconds) && seconds > maxSeconds;
    const wait = store.settings.videoPrepareMs === undefined ? 1500 : Number(store.settings.videoPrepareMs);
    setTimeout(() => {
      v.status = 'READY';
    }, wait).unref();
    return { cut };
  });
  r.route('GET', '/media/upload/:name', async (ctx) => {
    const name = ctx.params.name;
    if (!/^upload-\d+\.mp4$/.test(name) || !(await clips.sendClip(ctx, path.join(uploads, name), store.settings))) {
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

  // Comments, newest first, 30 a page before a `createdAt` cursor; a
  // requested `focus` comes apart. A demo video starts with as many as its
  // record counts, by turns of the demo users.
  const COMMENTS_PAGE = 30;
  const commentsOf = (v) => {
    if (!v.commentList) {
      const authors = [...store.users.values()].map((u) => u.id);
      const start = Date.parse(v.createdAt) || Date.now();
      v.commentList = Array.from({ length: Number(v.comments) || 0 }, (_, i) => ({
        id: Number(v.id) * 1000 + i + 1,
        authorId: authors[i % authors.length],
        text: `Comentário ${i + 1}`,
        createdAt: new Date(start + (i + 1) * 60000).toISOString(),
      }));
    }
    return v.commentList;
  };
  const canDeleteComment = (c, v, u) =>
    String(c.authorId) === String(u.id) || String(v.authorId) === String(u.id) || store.isAdmin(u);
  const commentRecord = (c, v, u) => ({
    id: c.id,
    text: c.text,
    createdAt: c.createdAt,
    canDelete: canDeleteComment(c, v, u),
    author: store.userSummary(store.user(c.authorId)),
  });
  r.route('GET', '/video/:id/comments', (ctx) => {
    const u = requireUser(ctx);
    const v = videoOf(ctx);
    const all = [...commentsOf(v)].sort((a, b) => b.createdAt.localeCompare(a.createdAt));
    const before = ctx.query.before;
    const rows = all.filter((c) => !before || c.createdAt < before).slice(0, COMMENTS_PAGE);
    const reply = { rows: rows.map((c) => commentRecord(c, v, u)), total: all.length };
    const focus = ctx.query.focus && all.find((c) => String(c.id) === String(ctx.query.focus));
    if (focus) reply.focus = commentRecord(focus, v, u);
    return reply;
  });
  r.route('POST', '/video/:id/comments', (ctx) => {
    const u = requireUser(ctx);
    const v = videoOf(ctx);
    const text = isObject(ctx.body) && typeof ctx.body.text === 'string' ? ctx.body.text.trim() : '';
    if (!text) throw fail(400, 'Escreva um comentário.');
    if (text.length > 300) throw fail(400, 'O comentário pode ter até 300 caracteres.');
    const list = commentsOf(v);
    const c = {
      id: Math.max(Number(v.id) * 1000, ...list.map((x) => Number(x.id))) + 1,
      authorId: u.id,
      text,
      createdAt: new Date().toISOString(),
    };
    list.push(c);
    v.comments = list.length;
    return { comment: commentRecord(c, v, u), comments: v.comments };
  });
  r.route('DELETE', '/video/comment/:commentId', (ctx) => {
    const u = requireUser(ctx);
    for (const v of store.videos.values()) {
      const list = v.commentList || [];
      const at = list.findIndex((c) => String(c.id) === String(ctx.params.commentId));
      if (at < 0) continue;
      if (!canDeleteComment(list[at], v, u)) throw fail(403, 'Você não pode apagar esse comentário.');
      list.splice(at, 1);
      v.comments = list.length;
      return { comments: v.comments };
    }
    throw fail(404, 'Esse comentário não existe mais.');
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

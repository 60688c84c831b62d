'use strict';
// Short videos: the video files (byte ranges, with settings to delay or cut a
// download).

const path = require('node:path');
const { fail, MSG_NOT_FOUND } = require('../http');
const clips = require('../clips');

module.exports = function videoRoutes(r, { store }) {
  r.route('GET', '/media/video/:name', async (ctx) => {
    const name = ctx.params.name;
    if (!/^[\w.-]+\.mp4$/.test(name) || !(await clips.sendClip(ctx, path.join(clips.DIR, name), store.settings))) {
      throw fail(404, MSG_NOT_FOUND);
    }
  });
};

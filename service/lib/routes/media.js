'use strict';
// Pictures and other static files of the service. Pictures live under
// /file/image/NAME; the square variants /file/image/SxS/NAME answer with the
// same file (the client only picks the address).

const path = require('node:path');
const { fail, fileReply, MSG_NOT_FOUND } = require('../http');

const MEDIA = path.join(__dirname, '..', '..', 'media');
const SIZES = new Set([64, 96, 128, 200, 256, 400, 640, 800, 1080].map((s) => `${s}x${s}`));

module.exports = function mediaRoutes(r) {
  r.route('GET', '/file/image/:name', (ctx) => fileReply(path.join(MEDIA, 'image'), ctx.params.name));

  r.route('GET', '/file/image/:size/:name', (ctx) => {
    if (!SIZES.has(ctx.params.size)) throw fail(404, MSG_NOT_FOUND);
    return fileReply(path.join(MEDIA, 'image'), ctx.params.name);
  });

  r.route('GET', '/media/*', (ctx) => fileReply(MEDIA, ctx.params['*']));
};

module.exports.MEDIA = MEDIA;

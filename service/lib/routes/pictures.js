'use strict';
// The signed-in user's profile picture, and a picture cut off half way.
// The stand-in keeps no uploaded files: a picture that arrives in a picture
// type becomes one of the demo pictures.

const fs = require('node:fs');
const path = require('node:path');
const { fail, requireUser, bytes } = require('../http');
const { MEDIA } = require('./media');
const { hugeHeader } = require('../png');

const TYPES = new Set(['image/jpeg', 'image/png', 'image/webp']);

module.exports = function pictureRoutes(r, { store }) {
  r.route('POST', '/user/me/picture', (ctx) => {
    const user = requireUser(ctx);
    const type = String(ctx.headers['content-type'] || '').split(';')[0].trim().toLowerCase();
    if (!TYPES.has(type)) throw fail(415, 'Envie uma foto em JPEG, PNG ou WebP.');
    if (!ctx.raw || ctx.raw.length === 0) throw fail(400, 'A foto chegou vazia. Tente de novo.');
    user.picture = `avatar-${(user.id % 8) + 1}.png`;
    return { pictureUrl: store.pictureUrl(user.picture) };
  });

  // A PNG that claims 7000 x 7000 pixels (49 megapixels).
  r.route('GET', '/file/huge/:name', () => bytes(200, hugeHeader(7000, 7000), 'image/png'));

  // A PNG whose data ends early: its header is right, it does not decode.
  r.route('GET', '/file/broken/:name', () => {
    const full = fs.readFileSync(path.join(MEDIA, 'image', 'avatar-1.png'));
    return bytes(200, full.subarray(0, Math.min(full.length, 80)), 'image/png');
  });
};

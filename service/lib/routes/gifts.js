'use strict';
// Gift effect files on the downloads host: "/gift-fx/<n>.webp" is an
// animation, "/gift-fx/<n>.m4a" a sound, and a few names misbehave on
// purpose (too big, not what they claim, redirected off the web, to
// plain http or to another host). Real
// files come from the effect folder (make-gift-fx.sh); a number without one
// gets a stand-in with a valid header that does not decode.

const fs = require('node:fs');
const path = require('node:path');
const { fail, bytes, MSG_NOT_FOUND } = require('../http');

const OVER_ANIMATION_CAP = 17 * 1024 * 1024;
const OVER_SOUND_CAP = 5 * 1024 * 1024;

function riff(tag, size) {
  const body = Buffer.alloc(Math.max(size, 16));
  body.write('RIFF', 0, 'ascii');
  body.writeUInt32LE(body.length - 8, 4);
  body.write('WEBP', 8, 'ascii');
  body.write(tag, 12, 'ascii');
  return body;
}

function isoMedia(size) {
  const body = Buffer.alloc(Math.max(size, 16));
  body.writeUInt32BE(16, 0);
  body.write('ftypM4A ', 4, 'ascii');
  return body;
}

module.exports = function giftsRoutes(r, { fxDir, store }) {
  const files = new Map(); // name -> Buffer or null
  const fileOf = (name) => {
    if (!files.has(name)) {
      let body = null;
      try {
        body = fxDir ? fs.readFileSync(path.join(fxDir, name)) : null;
      } catch {
        body = null;
      }
      files.set(name, body);
    }
    return files.get(name);
  };

  r.route('GET', '/gift-fx/:name', (ctx) => {
    const name = String(ctx.params.name);
    switch (name) {
      case 'huge.webp': {
        const reply = bytes(200, riff('VP8X', OVER_ANIMATION_CAP), 'image/webp');
        reply.chunked = true; // no length: the cap must hold while it arrives
        return reply;
      }
      case 'long.webp':
        return bytes(200, riff('VP8X', OVER_ANIMATION_CAP), 'image/webp');
      case 'big.m4a':
        return bytes(200, isoMedia(OVER_SOUND_CAP), 'audio/mp4');
      case 'wrong.m4a':
        return bytes(200, riff('VP8X', 4096), 'audio/mp4');
      case 'text.webp':
        return bytes(200, Buffer.from('<html><body>not here</body></html>'), 'text/html');
      case 'to-file.webp':
        return bytes(302, Buffer.alloc(0), 'text/plain', { location: 'file:///etc/hostname' });
      case 'to-http.webp':
        return bytes(302, Buffer.alloc(0), 'text/plain', { location: `${store.plainDownloadsUrl}/gift-fx/1.webp` });
      case 'to-other-host.webp': {
        // The same file under another name of this host: another origin.
        const other = new URL(store.downloadsUrl);
        other.hostname = 'localhost';
        return bytes(302, Buffer.alloc(0), 'text/plain', { location: `${other.origin}/gift-fx/1.webp` });
      }
      case 'to-ok.webp':
        return bytes(302, Buffer.alloc(0), 'text/plain', { location: '/gift-fx/1.webp' });
      default:
        break;
    }
    const m = /^(\d+)\.(webp|m4a)$/.exec(name);
    if (!m) throw fail(404, MSG_NOT_FOUND);
    const real = fileOf(name);
    if (real) return bytes(200, real, m[2] === 'm4a' ? 'audio/mp4' : 'image/webp');
    if (m[2] === 'm4a') return bytes(200, isoMedia(2048), 'audio/mp4');
    return bytes(200, riff('VP8X', 4096), 'image/webp');
  });
};

'use strict';
// The downloads host: the desktop update manifest and the file it names.
// The demo build is low on purpose, so a fresh client is offered nothing until
// a test raises it with /__test/set {"manifest": {"build": ...}}. With the
// setting `releaseDir` it serves a real release instead: the folder that
// `./dev package` writes (its latest-macos.json and the archive it names).

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { fail, json, bytes, MSG_NOT_FOUND } = require('../http');

const DEMO_BUILD = 1;
const DEMO_VERSION = '1.0.0';
const DEMO_FILE = `tamvo-${DEMO_VERSION}-linux-x86_64.tar.gz`;

// One ustar entry (header plus padded data).
function tarEntry(name, data, type) {
  const h = Buffer.alloc(512);
  const put = (text, off, len) => h.write(text, off, len, 'ascii');
  const octal = (n, len) => n.toString(8).padStart(len - 1, '0') + '\0';
  put(name, 0, 100);
  put(octal(type === '5' ? 0o755 : 0o644, 8), 100, 8);
  put(octal(0, 8), 108, 8);
  put(octal(0, 8), 116, 8);
  put(octal(data.length, 12), 124, 12);
  put(octal(1700000000, 12), 136, 12);
  put('        ', 148, 8);
  put(type, 156, 1);
  put('ustar\0', 257, 6);
  put('00', 263, 2);
  put('root', 265, 32);
  put('root', 297, 32);
  let sum = 0;
  for (const b of h) sum += b;
  put(sum.toString(8).padStart(6, '0') + '\0 ', 148, 8);
  const pad = Buffer.alloc((512 - (data.length % 512)) % 512);
  return Buffer.concat([h, data, pad]);
}

function demoArchive() {
  const tar = Buffer.concat([
    tarEntry('tamvo/', Buffer.alloc(0), '5'),
    tarEntry('tamvo/VERSION', Buffer.from(`${DEMO_VERSION} (${DEMO_BUILD})\n`), '0'),
    Buffer.alloc(1024),
  ]);
  return zlib.gzipSync(tar, { level: 9 });
}

module.exports = function downloadsRoutes(r, { store }) {
  const archive = demoArchive();
  const sha256 = crypto.createHash('sha256').update(archive).digest('hex');

  // A file of the release folder by its plain name, or null.
  function releaseFile(name) {
    const dir = store.settings.releaseDir;
    if (!dir || !name || name !== path.basename(name) || name === '.' || name === '..') return null;
    const file = path.join(dir, name);
    return fs.existsSync(file) && fs.statSync(file).isFile() ? file : null;
  }

  function manifest() {
    const released = releaseFile('latest-macos.json');
    const m = released
      ? JSON.parse(fs.readFileSync(released, 'utf8'))
      : {
          build: DEMO_BUILD,
          version: DEMO_VERSION,
          notes: 'Melhorias de estabilidade e desempenho.',
          file: DEMO_FILE,
          sha256,
        };
    for (const [k, v] of Object.entries(store.settings.manifest || {})) {
      if (v === null) delete m[k];
      else m[k] = v;
    }
    return m;
  }

  r.route('GET', '/downloads/latest-macos.json', () => json(200, manifest()));
  // The same manifest at a second address, for redirect tests.
  r.route('GET', '/downloads/mirror/latest-macos.json', () => json(200, manifest()));

  r.route('GET', '/downloads/:file', (ctx) => {
    let body = archive;
    if (store.settings.releaseDir) {
      const file = releaseFile(ctx.params.file);
      if (!file) throw fail(404, MSG_NOT_FOUND);
      body = fs.readFileSync(file);
    } else if (ctx.params.file !== DEMO_FILE) {
      throw fail(404, MSG_NOT_FOUND);
    }
    const reply = bytes(200, body, 'application/gzip');
    if (store.settings.downloadNoLength) reply.chunked = true;
    return reply;
  });
};

module.exports.DEMO_FILE = DEMO_FILE;
module.exports.demoArchive = demoArchive;

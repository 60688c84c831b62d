'use strict';
// Stand-in Tamvo service for running and testing the desktop client.
//
//   node server.js --cert-dir DIR [--fx-dir DIR] [--api-port N] [--downloads-port N]
//
// --fx-dir holds the gift effect files of make-gift-fx.sh (default: gift-fx
// beside the certificate folder).
//
// Serves HTTPS on 127.0.0.1 only, plus plain-HTTP copies of both hosts on
// ports of their own that only hostile replies point at. Prints
// {"ready":true,"api":P,"downloads":Q,"plainDownloads":R} once the hosts listen; ends when its
// stdin pipe closes or on SIGTERM/SIGINT.

const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const https = require('node:https');

const { createRouter, Log } = require('./lib/http');
const { Store } = require('./lib/store');
const { createRealtime } = require('./lib/realtime');
const { ensureClips } = require('./lib/clips');

const HOST = '127.0.0.1';

function usage(msg) {
  if (msg) process.stderr.write(`${msg}\n`);
  process.stderr.write('usage: node server.js --cert-dir DIR [--fx-dir DIR] [--api-port N] [--downloads-port N]\n');
  process.exit(2);
}

function parseArgs(argv) {
  const opts = { certDir: null, fxDir: null, apiPort: 0, downloadsPort: 0 };
  for (let i = 0; i < argv.length; i++) {
    const [flag, inline] = argv[i].split(/=(.*)/s);
    const value = () => {
      if (inline !== undefined) return inline;
      if (i + 1 >= argv.length) usage(`missing value for ${flag}`);
      return argv[++i];
    };
    const port = () => {
      const v = value();
      const n = Number(v);
      if (!/^\d+$/.test(v) || n > 65535) usage(`bad port for ${flag}: ${v}`);
      return n;
    };
    switch (flag) {
      case '--cert-dir':
        opts.certDir = value();
        break;
      case '--fx-dir':
        opts.fxDir = value();
        break;
      case '--api-port':
        opts.apiPort = port();
        break;
      case '--downloads-port':
        opts.downloadsPort = port();
        break;
      case '-h':
      case '--help':
        usage();
        break;
      default:
        usage(`unknown argument: ${argv[i]}`);
    }
  }
  if (!opts.certDir) usage('--cert-dir is required');
  if (!opts.fxDir) opts.fxDir = path.join(path.dirname(path.resolve(opts.certDir)), 'gift-fx');
  return opts;
}

function readTls(dir) {
  const read = (name) => {
    const file = path.join(dir, name);
    try {
      return fs.readFileSync(file);
    } catch (err) {
      process.stderr.write(`cannot read ${file}: ${err.message} (run make-certs.sh ${dir})\n`);
      process.exit(1);
    }
  };
  return { cert: read('server.pem'), key: read('server.key') };
}

function listen(server, port) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, HOST, () => {
      server.off('error', reject);
      resolve(server.address().port);
    });
  });
}

// Only a pipe or socket can tell us the parent is gone; /dev/null or a
// terminal would end at once or never.
function stdinIsPipe() {
  try {
    const st = fs.fstatSync(0);
    return st.isFIFO() || st.isSocket();
  } catch {
    return false;
  }
}

async function main() {
  const opts = parseArgs(process.argv.slice(2));
  const tls = readTls(opts.certDir);

  const log = new Log();
  const store = new Store();
  const settings = () => store.settings;
  const authenticate = (ctx) => {
    const token = ctx.headers['security-token'];
    ctx.token = typeof token === 'string' && token ? token : null;
    ctx.user = ctx.token ? store.userByToken(ctx.token) : null;
  };

  const api = createRouter({ name: 'api', log, settings, authenticate });
  const downloads = createRouter({ name: 'downloads', log, settings });

  const apiServer = https.createServer(tls, api.handle);
  const downloadsServer = https.createServer(tls, downloads.handle);
  const plainServer = http.createServer(api.handle);
  const plainDownloads = http.createServer(downloads.handle);
  for (const s of [apiServer, downloadsServer]) {
    s.on('tlsClientError', () => {}); // a client that refuses our CA is its own business
  }

  const realtime = createRealtime({ server: apiServer, store, log });
  const deps = { store, log, realtime, fxDir: opts.fxDir };

  require('./lib/routes/test')(api, deps);
  require('./lib/routes/version')(api, deps);
  require('./lib/routes/user')(api, deps);
  require('./lib/routes/accounts')(api, deps);
  require('./lib/routes/videos')(api, deps);
  require('./lib/routes/params')(api, deps);
  require('./lib/routes/media')(api, deps);
  require('./lib/routes/pictures')(api, deps);
  require('./lib/routes/core')(api, deps);
  require('./lib/routes/social')(api, deps);
  require('./lib/routes/chat')(api, deps);
  // Before the broadcast routes: "/live/moderators" and "/live/battle" are not broadcast ids.
  require('./lib/routes/battle')(api, deps);
  require('./lib/routes/studio')(api, deps);
  require('./lib/routes/live-media')(api, deps);
  require('./lib/routes/guests')(api, deps);
  require('./lib/routes/shell')(api, deps);
  require('./lib/routes/discover')(api, deps);
  require('./lib/routes/live')(api, deps);
  require('./lib/routes/wallet')(api, deps);
  require('./lib/routes/dashboard')(api, deps);
  require('./lib/routes/agency')(api, deps);
  require('./lib/routes/gift-shop')(api, deps);
  require('./lib/routes/admin')(api, deps);
  require('./lib/routes/downloads')(downloads, deps);
  require('./lib/routes/gifts')(downloads, deps);

  try {
    await ensureClips();
  } catch (err) {
    process.stderr.write(`cannot make the demo videos: ${err.message}\n`);
    process.exit(1);
  }

  let apiPort;
  let downloadsPort;
  try {
    apiPort = await listen(apiServer, opts.apiPort);
    downloadsPort = await listen(downloadsServer, opts.downloadsPort);
    store.plainUrl = `http://${HOST}:${await listen(plainServer, 0)}`;
    store.plainDownloadsUrl = `http://${HOST}:${await listen(plainDownloads, 0)}`;
  } catch (err) {
    process.stderr.write(`cannot listen: ${err.message}\n`);
    process.exit(1);
  }
  store.baseUrl = `https://${HOST}:${apiPort}`;
  store.downloadsUrl = `https://${HOST}:${downloadsPort}`;

  let stopping = false;
  const stop = () => {
    if (stopping) return;
    stopping = true;
    realtime.close().finally(() => process.exit(0));
    downloadsServer.close();
    for (const s of [plainServer, plainDownloads]) {
      s.close();
      s.closeAllConnections();
    }
    apiServer.closeAllConnections();
    downloadsServer.closeAllConnections();
    setTimeout(() => process.exit(0), 500).unref();
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  if (stdinIsPipe()) {
    process.stdin.on('end', stop);
    process.stdin.on('error', stop);
    process.stdin.resume();
  }

  const plainDownloadsPort = Number(new URL(store.plainDownloadsUrl).port);
  process.stdout.write(JSON.stringify({ ready: true, api: apiPort, downloads: downloadsPort, plainDownloads: plainDownloadsPort }) + '\n');
}

main().catch((err) => {
  process.stderr.write(`${err && err.stack ? err.stack : err}\n`);
  process.exit(1);
});

'use strict';
// Starts the service as a child process and checks its main paths over real
// HTTPS and a real Socket.IO connection.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { io } = require('socket.io-client');

const SERVICE = path.join(__dirname, '..');

let certDir;
let ca;
let child;
let ready;

function readyLine(proc) {
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: proc.stdout });
    lines.once('line', (line) => resolve(line));
    proc.once('exit', (code) => reject(new Error(`service exited early with ${code}`)));
  });
}

function request(method, urlPath, { body, token, port = ready.api, rawBody, headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const h = { system: 'macos', 'accept-language': 'pt-BR', ...headers };
    if (token) h['security-token'] = token;
    let data = null;
    if (rawBody !== undefined) data = Buffer.from(rawBody);
    else if (body !== undefined) data = Buffer.from(JSON.stringify(body));
    if (data) {
      h['content-type'] = h['content-type'] || 'application/json';
      h['content-length'] = data.length;
    }
    const req = https.request({ host: '127.0.0.1', port, method, path: urlPath, headers: h, ca }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const buf = Buffer.concat(chunks);
        let json = null;
        if (/json/.test(res.headers['content-type'] || '')) json = JSON.parse(buf.toString('utf8'));
        resolve({ status: res.statusCode, headers: res.headers, json, buf });
      });
    });
    req.on('error', reject);
    req.end(data || undefined);
  });
}

async function login(loginText = 'ana@tamvo.test', password = 'tamvo123') {
  const r = await request('POST', '/user/login', { body: { login: loginText, password } });
  assert.equal(r.status, 200);
  return r.json.securityToken;
}

function connect(auth) {
  return io(`https://127.0.0.1:${ready.api}`, {
    transports: ['websocket'],
    auth,
    ca,
    reconnection: false,
    forceNew: true,
  });
}

// Resolves with 'connect' or the connect_error message.
function outcome(socket) {
  return new Promise((resolve) => {
    socket.once('connect', () => resolve({ connected: true }));
    socket.once('connect_error', (err) => resolve({ connected: false, message: err.message }));
  });
}

before(async () => {
  certDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tamvo-certs-'));
  execFileSync('bash', [path.join(SERVICE, 'make-certs.sh'), certDir]);
  ca = fs.readFileSync(path.join(certDir, 'ca.pem'));
  child = spawn(process.execPath, [path.join(SERVICE, 'server.js'), '--cert-dir', certDir], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  ready = JSON.parse(await readyLine(child));
});

after(async () => {
  if (child && child.exitCode === null) {
    const exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
    child.stdin.end(); // the service ends when its stdin closes
    assert.equal(await exited, 0);
  }
  fs.rmSync(certDir, { recursive: true, force: true });
});

test('ready line names two distinct listening ports', () => {
  assert.equal(ready.ready, true);
  assert.ok(Number.isInteger(ready.api) && ready.api > 0);
  assert.ok(Number.isInteger(ready.downloads) && ready.downloads > 0);
  assert.notEqual(ready.api, ready.downloads);
});

test('sign-in, the session record and sign-out', async () => {
  const wrong = await request('POST', '/user/login', { body: { login: 'ana@tamvo.test', password: 'errada' } });
  assert.equal(wrong.status, 401);
  assert.equal(wrong.json.$error.action, '#MSG');
  assert.match(wrong.json.$error.msg, /senha/);

  const empty = await request('POST', '/user/login', { body: { login: '  ', password: 'tamvo123' } });
  assert.equal(empty.status, 400);

  // Phone sign-in, with or without the country code, and e-mail in any case.
  assert.ok(await login('(11) 98765-4321'));
  const token = await login('  ANA@Tamvo.test ');

  const anon = await request('GET', '/user/me');
  assert.equal(anon.status, 401);
  assert.deepEqual(anon.json.$error, { msg: anon.json.$error.msg, action: '#LOGOUT' });
  const bogus = await request('GET', '/user/me', { token: 'nao-existe' });
  assert.equal(bogus.status, 401);

  const me = await request('GET', '/user/me', { token });
  assert.equal(me.status, 200);
  assert.equal(me.json.username, 'ana');
  assert.equal(me.json.isAdmin, false);
  assert.deepEqual(me.json.agencies, []);
  const pic = await request('GET', new URL(me.json.pictureUrl).pathname);
  assert.equal(pic.status, 200);
  assert.equal(pic.headers['content-type'], 'image/png');

  assert.equal((await request('POST', '/user/logout', { token, body: {} })).status, 200);
  assert.equal((await request('GET', '/user/me', { token })).status, 401);
});

test('error records for unknown paths and malformed bodies', async () => {
  const missing = await request('GET', '/nada/aqui');
  assert.equal(missing.status, 404);
  assert.equal(missing.json.$error.action, '#MSG');
  assert.ok(missing.json.$error.msg);

  const bad = await request('POST', '/user/login', { rawBody: '{"login":' });
  assert.equal(bad.status, 400);
  assert.equal(bad.json.$error.action, '#MSG');

  const escape = await request('GET', '/file/image/..%2F..%2Fserver.js');
  assert.equal(escape.status, 404);
});

test('the log keeps requests with lower-cased headers; settings steer replies', async () => {
  await request('POST', '/__test/reset');
  await request('POST', '/__test/set', { body: { minBuild: 999, fail: { '/user/me': 503 } } });
  const gate = await request('GET', '/version/macos?x=1');
  assert.deepEqual(gate.json, { minimumBuild: 999 });
  assert.equal((await request('GET', '/user/me')).status, 503);

  const log = (await request('GET', '/__test/log')).json;
  assert.deepEqual(
    log.requests.map((r) => r.path),
    ['/version/macos', '/user/me'],
  );
  assert.equal(log.requests[0].headers.system, 'macos');
  assert.deepEqual(log.requests[0].query, { x: '1' });
  await request('POST', '/__test/reset');
  assert.deepEqual((await request('GET', '/version/macos')).json, { minimumBuild: 1 });
});

test('update manifest names a file with its SHA-256', async () => {
  const m = await request('GET', '/downloads/latest-macos.json?t=1', { port: ready.downloads });
  assert.equal(m.status, 200);
  assert.ok(Number.isInteger(m.json.build));
  const file = await request('GET', `/downloads/${encodeURIComponent(m.json.file)}`, { port: ready.downloads });
  assert.equal(file.status, 200);
  assert.equal(crypto.createHash('sha256').update(file.buf).digest('hex'), m.json.sha256);
});

test('a release folder is served in place of the made-up update', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tamvo-release-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const archive = Buffer.from('not really a tarball');
  fs.writeFileSync(path.join(dir, 'tamvo-2.0.0-linux-x86_64.tar.gz'), archive);
  const sha = crypto.createHash('sha256').update(archive).digest('hex');
  const manifest = { build: 7, version: '2.0.0', notes: '', file: 'tamvo-2.0.0-linux-x86_64.tar.gz', sha256: sha };
  fs.writeFileSync(path.join(dir, 'latest-macos.json'), JSON.stringify(manifest));
  fs.writeFileSync(path.join(os.tmpdir(), 'tamvo-outside.txt'), 'outside');
  await request('POST', '/__test/set', { body: { releaseDir: dir } });
  t.after(() => request('POST', '/__test/reset'));

  const m = await request('GET', '/downloads/latest-macos.json?t=1', { port: ready.downloads });
  assert.deepEqual(m.json, manifest);
  const file = await request('GET', `/downloads/${manifest.file}`, { port: ready.downloads });
  assert.equal(file.status, 200);
  assert.deepEqual(file.buf, archive);
  for (const name of ['..%2Ftamvo-outside.txt', '%2E%2E', 'missing.tar.gz']) {
    const r = await request('GET', `/downloads/${name}`, { port: ready.downloads });
    assert.equal(r.status, 404, name);
  }
});

test('realtime handshake: signed-in and guest accepted, bad token or language refused', async (t) => {
  await request('POST', '/__test/reset');
  const token = await login();

  const user = connect({ token, lang: 'pt-BR' });
  t.after(() => user.close());
  assert.deepEqual(await outcome(user), { connected: true });

  const joined = await user.timeout(5000).emitWithAck('live:join', { liveId: '101' });
  assert.equal(joined.ok, true);
  assert.equal(String(joined.live.id), '101');
  assert.deepEqual(joined.chat, []);
  const ended = await user.timeout(5000).emitWithAck('live:join', { liveId: '104' });
  assert.equal(ended.ok, false);
  assert.ok(ended.msg);

  const guest = connect({ token: '', lang: 'en' });
  t.after(() => guest.close());
  assert.deepEqual(await outcome(guest), { connected: true });

  const stranger = connect({ token: 'desconhecido', lang: 'es' });
  t.after(() => stranger.close());
  const refused = await outcome(stranger);
  assert.equal(refused.connected, false);
  assert.match(refused.message, /sessão/i);

  const badLang = connect({ token, lang: 'fr' });
  t.after(() => badLang.close());
  assert.equal((await outcome(badLang)).connected, false);

  // Test pushes reach the room; emitted events are logged.
  const got = new Promise((resolve) => user.once('live:viewers', resolve));
  await request('POST', '/__test/emit', { body: { event: 'live:viewers', payload: { liveId: '101', viewers: 7 }, room: 'live:101' } });
  assert.deepEqual(await got, { liveId: '101', viewers: 7 });
  const log = (await request('GET', '/__test/log')).json;
  assert.deepEqual(
    log.events.map((e) => e.event),
    ['live:join', 'live:join'],
  );
  assert.deepEqual(log.events[0].payload, { liveId: '101' });
});

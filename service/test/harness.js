'use strict';
// One service child process per test file, with HTTPS and Socket.IO clients.

const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { io } = require('socket.io-client');

const SERVICE = path.join(__dirname, '..');

async function startService() {
  const certDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tamvo-certs-'));
  execFileSync('bash', [path.join(SERVICE, 'make-certs.sh'), certDir]);
  const ca = fs.readFileSync(path.join(certDir, 'ca.pem'));
  const child = spawn(process.execPath, [path.join(SERVICE, 'server.js'), '--cert-dir', certDir], { stdio: ['pipe', 'pipe', 'inherit'] });
  const line = await new Promise((resolve, reject) => {
    readline.createInterface({ input: child.stdout }).once('line', resolve);
    child.once('exit', (code) => reject(new Error(`service exited early with ${code}`)));
  });
  const { api } = JSON.parse(line);

  const call = (method, urlPath, body, token) =>
    new Promise((resolve, reject) => {
      const headers = { system: 'macos', 'accept-language': 'pt-BR' };
      if (token) headers['security-token'] = token;
      const data = body === undefined ? null : Buffer.from(JSON.stringify(body));
      if (data) Object.assign(headers, { 'content-type': 'application/json', 'content-length': data.length });
      const req = https.request({ host: '127.0.0.1', port: api, method, path: urlPath, headers, ca }, (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          const buf = Buffer.concat(chunks).toString('utf8');
          resolve({ status: res.statusCode, json: /json/.test(res.headers['content-type'] || '') ? JSON.parse(buf) : null });
        });
      });
      req.on('error', reject);
      req.end(data || undefined);
    });
  const login = async (email) => (await call('POST', '/user/login', { login: email, password: 'tamvo123' })).json.securityToken;
  const connect = (token) =>
    new Promise((resolve, reject) => {
      const socket = io(`https://127.0.0.1:${api}`, { transports: ['websocket'], auth: { token, lang: 'pt-BR' }, ca, reconnection: false, forceNew: true });
      socket.once('connect', () => resolve(socket));
      socket.once('connect_error', reject);
    });
  const stop = async () => {
    const exited = new Promise((resolve) => child.once('exit', resolve));
    child.stdin.end();
    await exited;
    fs.rmSync(certDir, { recursive: true, force: true });
  };
  return { call, login, connect, stop };
}

// The next `event` on `socket` that passes `test`.
function next(socket, event, test = () => true, ms = 5000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      socket.off(event, on);
      reject(new Error(`no ${event} within ${ms} ms`));
    }, ms);
    const on = (payload) => {
      if (!test(payload)) return;
      clearTimeout(timer);
      socket.off(event, on);
      resolve(payload);
    };
    socket.on(event, on);
  });
}

module.exports = { startService, next };

'use strict';
// Router, JSON bodies, error records and the request log shared by both hosts.
//
//   const r = createRouter({ name: 'api', log, settings: () => store.settings });
//   r.route('GET', '/live/:id/guests', async (ctx) => ({ rows: [] }));
//
// A handler gets a context { method, path, query, headers, body, raw, params,
// token, user, host, req, res } and returns the JSON body of a 200 reply, or a
// Reply made with json()/bytes(), or throws fail(status, msg, action).

const fs = require('node:fs');
const path = require('node:path');

const MAX_BODY = 256 * 1024 * 1024;
const LOG_BASE64_MAX = 64 * 1024;

const MSG_UNEXPECTED = 'Opa, deu um erro inesperado. Tente de novo em instantes.';
const MSG_NOT_FOUND = 'Não encontramos o que você pediu.';
const MSG_BAD_JSON = 'Não conseguimos ler o pedido. Tente de novo.';
const MSG_BAD_REQUEST = 'Pedido inválido.';
const MSG_BAD_METHOD = 'Esse pedido não é aceito aqui.';
const MSG_TOO_LARGE = 'O arquivo é grande demais.';
const MSG_SESSION_GONE = 'Sua sessão expirou. Entre de novo.';

class HttpError extends Error {
  constructor(status, msg, action = '#MSG', extra = undefined) {
    super(msg);
    this.status = status;
    this.action = action;
    this.extra = extra;
  }
}

// Throw this from a handler: the client reads `$error` { msg, action }.
function fail(status, msg, action = '#MSG', extra = undefined) {
  return new HttpError(status, msg, action, extra);
}

function errorBody(msg, action = '#MSG', extra = undefined) {
  return { ...(extra || {}), $error: { msg, action } };
}

class Reply {
  constructor(status, body, headers = {}) {
    this.status = status;
    this.body = body; // Buffer, string or a JSON value
    this.headers = headers;
  }
}

function json(status, value, headers = {}) {
  return new Reply(status, Buffer.from(JSON.stringify(value)), {
    'content-type': 'application/json; charset=utf-8',
    ...headers,
  });
}

function bytes(status, buf, contentType, headers = {}) {
  return new Reply(status, buf, { 'content-type': contentType, ...headers });
}

const CONTENT_TYPES = {
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.webp': 'image/webp',
  '.gif': 'image/gif',
  '.svg': 'image/svg+xml',
  '.mp4': 'video/mp4',
  '.webm': 'video/webm',
  '.mp3': 'audio/mpeg',
  '.ogg': 'audio/ogg',
  '.wav': 'audio/wav',
  '.json': 'application/json; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.html': 'text/html; charset=utf-8',
  '.gz': 'application/gzip',
  '.tar': 'application/x-tar',
};

function contentTypeOf(file) {
  const lower = file.toLowerCase();
  if (lower.endsWith('.tar.gz') || lower.endsWith('.tgz')) return 'application/gzip';
  return CONTENT_TYPES[path.extname(lower)] || 'application/octet-stream';
}

// Reads a file below `root`; the relative name comes from the URL, so it must
// not climb out of the folder.
function fileReply(root, relative) {
  const base = path.resolve(root);
  const full = path.resolve(base, relative);
  if (relative.includes('\0') || (full !== base && !full.startsWith(base + path.sep))) {
    throw fail(404, MSG_NOT_FOUND);
  }
  let data;
  try {
    if (!fs.statSync(full).isFile()) throw new Error('not a file');
    data = fs.readFileSync(full);
  } catch {
    throw fail(404, MSG_NOT_FOUND);
  }
  return bytes(200, data, contentTypeOf(full));
}

// For handlers that need a signed-in user: a missing or dead session sends the
// client back to the sign-in screen.
function requireUser(ctx) {
  if (!ctx.user) throw fail(401, MSG_SESSION_GONE, '#LOGOUT');
  return ctx.user;
}

// ---- request log ---------------------------------------------------------

class Log {
  constructor() {
    this.clear();
  }

  clear() {
    this.requests = [];
    this.events = [];
    this.connections = [];
  }

  request(entry) {
    this.requests.push(entry);
  }

  event(entry) {
    this.events.push(entry);
  }

  connection(entry) {
    this.connections.push(entry);
  }

  toJSON() {
    return { requests: this.requests, events: this.events, connections: this.connections };
  }
}

function bodyForLog(parsed, raw, contentType) {
  if (!raw || raw.length === 0) return null;
  if (parsed !== undefined) return parsed;
  if (/^text\//i.test(contentType || '')) return raw.toString('utf8');
  const out = { size: raw.length };
  if (raw.length <= LOG_BASE64_MAX) out.base64 = raw.toString('base64');
  return out;
}

// ---- routing -------------------------------------------------------------

function compile(pattern) {
  if (!pattern.startsWith('/')) throw new Error(`route pattern must start with "/": ${pattern}`);
  const parts = pattern.split('/').slice(1);
  return parts.map((p, i) => {
    if (p === '*') {
      if (i !== parts.length - 1) throw new Error(`"*" must end the pattern: ${pattern}`);
      return { rest: true };
    }
    if (p.startsWith(':')) return { param: p.slice(1) };
    return { literal: p };
  });
}

// Matches raw (still encoded) segments so an encoded "/" stays inside its
// parameter; parameters are decoded afterwards.
function match(compiled, rawSegments) {
  const params = {};
  for (let i = 0; i < compiled.length; i++) {
    const c = compiled[i];
    if (c.rest) {
      params['*'] = rawSegments.slice(i).map(decode).join('/');
      return params;
    }
    if (i >= rawSegments.length) return null;
    const seg = decode(rawSegments[i]);
    if (c.literal !== undefined) {
      if (seg !== c.literal) return null;
    } else {
      if (seg === '') return null;
      params[c.param] = seg;
    }
  }
  return compiled.length === rawSegments.length ? params : null;
}

function decode(segment) {
  try {
    return decodeURIComponent(segment);
  } catch {
    throw fail(400, MSG_BAD_REQUEST);
  }
}

function parseQuery(searchParams) {
  const query = {};
  for (const [k, v] of searchParams) {
    if (k in query) query[k] = [].concat(query[k], v);
    else query[k] = v;
  }
  return query;
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      if (size > MAX_BODY) {
        reject(fail(413, MSG_TOO_LARGE));
        req.destroy();
        return;
      }
      chunks.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

const isJsonType = (ct) => /^application\/([a-z0-9.+-]*\+)?json\b/i.test(ct || '');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Settings may name a path exactly ("/user/me") or by its route pattern
// ("/live/:id/enter").
function settingFor(map, ctx) {
  if (!map || typeof map !== 'object') return undefined;
  if (Object.prototype.hasOwnProperty.call(map, ctx.path)) return map[ctx.path];
  if (ctx.pattern && Object.prototype.hasOwnProperty.call(map, ctx.pattern)) return map[ctx.pattern];
  return undefined;
}

// A forced failure: a number is the status; an object may add msg, action,
// or `text` to send a non-JSON body (an HTML error page, say).
function forcedFailure(setting) {
  const o = typeof setting === 'number' ? { status: setting } : setting;
  if (!o || typeof o !== 'object') return null;
  const status = Number(o.status) || 500;
  if (typeof o.text === 'string') {
    return bytes(status, Buffer.from(o.text), o.contentType || 'text/html; charset=utf-8');
  }
  return json(status, errorBody(o.msg ?? MSG_UNEXPECTED, o.action ?? '#MSG'));
}

// A hostile reply, written by hand to the socket (settings `hostile`, by path):
//   {kind: 'cut', body: '12', length: 5}  declares `length` bytes, sends `body`, drops the link
//   {kind: 'big', bytes: N, chunked: bool} a JSON list of N bytes, with or without a length
//   {kind: 'trickle', ms: 100, bytes: N}   one byte of a JSON text every `ms`, N in all
//   {kind: 'redirect', to: URL}           a 302 to that address
function hostileReply(res, o) {
  const type = { 'content-type': 'application/json; charset=utf-8', 'cache-control': 'no-store' };
  if (o.kind === 'redirect') {
    res.writeHead(302, { location: String(o.to || '/'), 'content-length': 0 });
    res.end();
    return;
  }
  if (o.kind === 'cut') {
    const body = Buffer.from(typeof o.body === 'string' ? o.body : '12');
    res.writeHead(Number(o.status) || 200, { ...type, 'content-length': Number(o.length) || body.length + 3 });
    res.write(body, () => setTimeout(() => res.socket && res.socket.destroy(), 20));
    return;
  }
  if (o.kind === 'big') {
    const n = Math.max(3, Number(o.bytes) || 0);
    const headers = o.chunked ? type : { ...type, 'content-length': n };
    res.writeHead(Number(o.status) || 200, headers);
    const chunk = Buffer.from('0,'.repeat(32 * 1024));
    // "[" + "0," ... + "0]": exactly n bytes.
    let left = n - 3;
    res.write('[');
    const pump = () => {
      while (left > 0) {
        const piece = left >= chunk.length ? chunk : Buffer.from('0,'.repeat(Math.floor(left / 2)) + ' '.repeat(left % 2));
        left -= piece.length;
        if (!res.write(piece)) return res.once('drain', pump);
      }
      res.end('0]');
    };
    res.on('error', () => {});
    pump();
    return;
  }
  if (o.kind === 'trickle') {
    const ms = Number(o.ms) || 100;
    let left = Number(o.bytes) || 1000;
    res.writeHead(200, type);
    const timer = setInterval(() => {
      if (res.destroyed || left <= 0) {
        clearInterval(timer);
        if (!res.destroyed) res.end();
        return;
      }
      left -= 1;
      res.write(' ');
    }, ms);
    res.on('close', () => clearInterval(timer));
  }
}

function createRouter({ name, log, settings, authenticate }) {
  const routes = [];

  function route(method, pattern, handler, options = {}) {
    routes.push({ method: method.toUpperCase(), pattern, compiled: compile(pattern), handler, options });
  }

  // Puts a handler around a route registered earlier, so one module can add
  // to another's answer or read it (make(previous) gives the new handler).
  function wrap(method, pattern, make) {
    const found = routes.find((r) => r.method === method.toUpperCase() && r.pattern === pattern);
    if (!found) throw new Error(`no route ${method} ${pattern} to wrap`);
    found.handler = make(found.handler);
  }

  function find(method, rawSegments) {
    let pathMatched = false;
    for (const r of routes) {
      const params = match(r.compiled, rawSegments);
      if (!params) continue;
      if (r.method === method || (method === 'HEAD' && r.method === 'GET')) return { route: r, params };
      pathMatched = true;
    }
    return { pathMatched };
  }

  function send(res, method, reply) {
    if (res.headersSent || res.destroyed) return;
    const headers = { 'cache-control': 'no-store', ...reply.headers };
    let body = reply.body;
    if (!Buffer.isBuffer(body)) body = Buffer.from(typeof body === 'string' ? body : JSON.stringify(body));
    if (reply.chunked) {
      res.writeHead(reply.status, headers);
      if (method !== 'HEAD') res.write(body);
      res.end();
      return;
    }
    headers['content-length'] = body.length;
    res.writeHead(reply.status, headers);
    res.end(method === 'HEAD' ? undefined : body);
  }

  async function handle(req, res) {
    const method = req.method.toUpperCase();
    const url = new URL(req.url, 'https://127.0.0.1');
    const rawSegments = url.pathname.split('/').slice(1);
    const ctx = {
      host: name,
      method,
      path: url.pathname,
      query: parseQuery(url.searchParams),
      headers: req.headers,
      body: null,
      raw: Buffer.alloc(0),
      params: {},
      pattern: null,
      token: null,
      user: null,
      req,
      res,
    };
    try {
      ctx.path = '/' + rawSegments.map(decode).join('/');
      const found = find(method, rawSegments);
      const quiet = found.route && found.route.options.unlogged;

      ctx.raw = await readBody(req);
      let parsed;
      let badJson = false;
      if (ctx.raw.length > 0 && isJsonType(req.headers['content-type'])) {
        try {
          parsed = JSON.parse(ctx.raw.toString('utf8'));
        } catch {
          badJson = true;
        }
      }
      ctx.body = parsed !== undefined ? parsed : null;

      if (!quiet) {
        // A route may add to its entry as its answer goes (ctx.logEntry).
        ctx.logEntry = {
          host: name,
          method,
          path: ctx.path,
          query: ctx.query,
          headers: { ...req.headers },
          body: badJson ? ctx.raw.toString('utf8') : bodyForLog(parsed, ctx.raw, req.headers['content-type']),
          time: Date.now(),
        };
        log.request(ctx.logEntry);
      }

      if (!found.route) {
        if (found.pathMatched) throw fail(405, MSG_BAD_METHOD);
        throw fail(404, MSG_NOT_FOUND);
      }
      ctx.params = found.params;
      ctx.pattern = found.route.pattern;
      if (badJson) throw fail(400, MSG_BAD_JSON);

      if (!quiet) {
        const s = settings();
        // A list of delays is taken one per request, then none.
        let delay = settingFor(s.delayMs, ctx);
        if (Array.isArray(delay)) delay = delay.length ? delay.shift() : 0;
        delay = Number(delay);
        if (delay > 0) await sleep(delay);
        const forced = forcedFailure(settingFor(s.fail, ctx));
        if (forced) {
          send(res, method, forced);
          return;
        }
        const hostile = settingFor(s.hostile, ctx);
        if (hostile && typeof hostile === 'object') {
          hostileReply(res, hostile);
          return;
        }
      }

      if (authenticate) authenticate(ctx);
      const result = await found.route.handler(ctx);
      // What the route did is already told (realtime events go out first).
      const late = quiet ? 0 : Number(settingFor(settings().replyDelayMs, ctx));
      if (late > 0) await sleep(late);
      if (result instanceof Reply) send(res, method, result);
      else send(res, method, json(200, result === undefined ? {} : result));
    } catch (err) {
      if (err instanceof HttpError) {
        send(res, method, json(err.status, errorBody(err.message, err.action, err.extra)));
      } else {
        process.stderr.write(`[${name}] ${method} ${ctx.path}: ${err && err.stack ? err.stack : err}\n`);
        send(res, method, json(500, errorBody(MSG_UNEXPECTED)));
      }
    }
  }

  return { route, wrap, handle };
}

module.exports = {
  createRouter,
  HttpError,
  fail,
  errorBody,
  json,
  bytes,
  fileReply,
  contentTypeOf,
  requireUser,
  Reply,
  Log,
  MSG_UNEXPECTED,
  MSG_NOT_FOUND,
  MSG_BAD_REQUEST,
  MSG_SESSION_GONE,
};

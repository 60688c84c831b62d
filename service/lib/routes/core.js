'use strict';
// Test endpoints for the client's API core: an echo of what arrived and a
// reply of any shape. Unlike the control endpoints they are logged (and obey
// `delayMs`/`fail`), so a test sees them like any other call.

const { bytes, json } = require('../http');

module.exports = function coreRoutes(r) {
  // What the client sent, as the server read it: header order and case from
  // the raw list, the raw target (to check how path segments were encoded).
  const echo = (ctx) => ({
    method: ctx.method,
    path: ctx.path,
    rawUrl: ctx.req.url,
    query: ctx.query,
    rawHeaders: ctx.req.rawHeaders,
    body: ctx.body,
    size: ctx.raw.length,
  });
  for (const method of ['GET', 'POST', 'PUT', 'DELETE']) {
    r.route(method, '/__test/echo', echo);
    r.route(method, '/__test/echo/*', echo);
  }

  // POST /__test/reply/STATUS: answers STATUS with the request's JSON body as
  // the reply; ?text=... answers that text as HTML instead, ?empty=1 nothing.
  r.route('POST', '/__test/reply/:status', (ctx) => {
    const status = Number(ctx.params.status) || 500;
    if (ctx.query.empty) return bytes(status, Buffer.alloc(0), 'application/json');
    if (typeof ctx.query.text === 'string') return bytes(status, Buffer.from(ctx.query.text), 'text/html; charset=utf-8');
    return json(status, ctx.body === undefined ? null : ctx.body);
  });
};

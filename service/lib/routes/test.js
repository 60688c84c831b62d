'use strict';
// Control endpoints for tests. They are neither logged nor delayed.

const { fail } = require('../http');

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

module.exports = function testRoutes(r, { store, log, realtime }) {
  const quiet = { unlogged: true };

  r.route('GET', '/__test/log', () => log.toJSON(), quiet);

  r.route(
    'POST',
    '/__test/reset',
    () => {
      log.clear();
      store.reset();
      return { ok: true };
    },
    quiet,
  );

  r.route(
    'POST',
    '/__test/set',
    (ctx) => {
      if (!isObject(ctx.body)) throw fail(400, 'Envie um objeto JSON.');
      return { ok: true, settings: store.mergeSettings(ctx.body) };
    },
    quiet,
  );

  r.route(
    'POST',
    '/__test/emit',
    (ctx) => {
      const b = ctx.body;
      if (!isObject(b) || typeof b.event !== 'string' || !b.event) throw fail(400, 'Informe o evento.');
      if (b.room !== undefined && b.room !== null && typeof b.room !== 'string') throw fail(400, 'Sala inválida.');
      // `times` sends the same push that many times in one go (a flood);
      // `payloads` sends each of a list in order, in one go.
      const times = Number.isInteger(b.times) ? Math.min(Math.max(b.times, 1), 100000) : 1;
      const payloads = Array.isArray(b.payloads) ? b.payloads.slice(0, 100000) : null;
      let sockets = 0;
      if (payloads) for (const p of payloads) sockets = realtime.emit(b.event, p, b.room || null);
      else for (let i = 0; i < times; i++) sockets = realtime.emit(b.event, b.payload === undefined ? null : b.payload, b.room || null);
      return { ok: true, sockets };
    },
    quiet,
  );

  r.route(
    'POST',
    '/__test/disconnect',
    (ctx) => {
      const packet = isObject(ctx.body) && ctx.body.packet === true;
      return { ok: true, sockets: realtime.disconnectAll({ packet }) };
    },
    quiet,
  );
};

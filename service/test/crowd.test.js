'use strict';
// The demo crowd: viewers who pass by a broadcast are counted while there,
// so the end summary's peak reflects them.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startService, next } = require('./harness');

let svc;
before(async () => {
  svc = await startService();
});
after(async () => {
  await svc.stop();
});

test('people passing by raise the viewer count and the peak of the summary', async () => {
  await svc.call('POST', '/__test/reset');
  await svc.call('POST', '/__test/set', { crowd: { lines: 0, likes: 0, entries: 20 } });
  const rafa = await svc.login('rafa@tamvo.test');
  const socket = await svc.connect(rafa);
  try {
    const r = await svc.call('POST', '/live', { title: 'Passando' }, rafa);
    const liveId = String(r.json.live.id);
    assert.equal((await socket.timeout(5000).emitWithAck('live:join', { liveId })).ok, true);
    const counted = await next(socket, 'live:viewers', (p) => p.liveId === liveId && p.viewers >= 3);
    assert.ok(counted.viewers >= 3);
    await svc.call('POST', '/__test/set', { crowd: { lines: 0, likes: 0, entries: 0 } });
    const summary = (await svc.call('POST', `/live/${liveId}/end`, {}, rafa)).json;
    assert.ok(summary.peakViewers >= 3, `peak ${summary.peakViewers}`);
    assert.ok(summary.totalViewers >= 1);
  } finally {
    socket.close();
  }
});

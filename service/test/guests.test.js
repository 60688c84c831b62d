'use strict';
// Guest seats on the stand-in service: who may take a guest off its seat.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startService } = require('./harness');

let svc;

before(async () => {
  svc = await startService();
});
after(async () => {
  await svc.stop();
});

test('the streamer and the broadcast moderators remove a guest; other viewers are refused', async () => {
  await svc.call('POST', '/__test/reset');
  const act = (what, userId) => svc.call('POST', '/__test/guests/act', { liveId: '101', userId, act: what });
  assert.equal((await act('request', 5)).status, 200);
  assert.equal((await act('accept', 5)).status, 200);
  const seated = async () => (await svc.call('GET', '/live/101/guests', undefined, await svc.login('bia@tamvo.test'))).json;
  assert.ok((await seated()).guests.some((g) => String(g.user.id) === '5'));

  const caio = await svc.login('caio@tamvo.test');
  assert.equal((await svc.call('POST', '/live/101/guests/5/remove', {}, caio)).status, 403);

  const luna = await svc.login('luna@tamvo.test');
  assert.equal((await svc.call('POST', '/live/moderators', { UserId: 4 }, luna)).status, 200);
  assert.equal((await svc.call('POST', '/live/101/guests/5/remove', {}, caio)).status, 200);
  assert.ok(!(await seated()).guests.some((g) => String(g.user.id) === '5'));
});

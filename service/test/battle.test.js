'use strict';
// Battles on the stand-in service: invitations and their fates, the link, a
// start request, scores from gifts, the result, freezing, rights and errors,
// with the demo broadcasts as scripted opponents.

const { test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService, next } = require('./harness');

let svc;
let rafa; // a streamer without a broadcast of her own
let socket;

before(async () => {
  svc = await startService();
});
after(async () => {
  if (socket) socket.close();
  await svc.stop();
});
beforeEach(async () => {
  if (socket) socket.close();
  await svc.call('POST', '/__test/reset');
  await svc.call('POST', '/__test/set', { battleInviteMs: 30000, battleSeconds: 300, battleResultMs: 15000, battleFreezeMs: 20000 });
  rafa = await svc.login('rafa@tamvo.test');
  socket = await svc.connect(rafa);
});

async function goLive() {
  const r = await svc.call('POST', '/live', { title: 'Batalha' }, rafa);
  assert.equal(r.status, 200);
  const liveId = String(r.json.live.id);
  const joined = await socket.timeout(5000).emitWithAck('live:join', { liveId });
  assert.equal(joined.ok, true);
  return liveId;
}
const battleCall = (id, verb, body) => svc.call('POST', `/live/battle/${id}/${verb}`, body, rafa);
const act = (liveId, what, extra = {}) => svc.call('POST', '/__test/battle/act', { liveId, act: what, ...extra });

test('a named invitation links, a start request runs the battle, gifts score and the result places', async () => {
  const liveId = await goLive();
  const opponents = await svc.call('GET', '/live/battle/opponents', undefined, rafa);
  const ids = opponents.json.rows.map((r) => r.liveId);
  assert.deepEqual(ids.sort(), ['101', '102', '103']);
  assert.equal(opponents.json.rows.find((r) => r.liveId === '101').streamer.nickname, 'Luna');

  await svc.call('POST', '/__test/battle/script', { liveId: '101', invite: 'accept', request: 'accept', delayMs: 50 });
  const linked = next(socket, 'live:battle', (p) => p.liveId === liveId && p.battle && p.battle.status === 'LINKED');
  const sent = await svc.call('POST', '/live/battle', { LiveId: liveId, mode: 'battle', StreamerId: 3 }, rafa);
  assert.equal(sent.status, 200);
  const b = sent.json.battle;
  assert.equal(b.status, 'INVITED');
  assert.equal(b.host, liveId);
  assert.deepEqual(b.members.map((m) => [m.liveId, m.slot, m.status]), [[liveId, 0, 'ACCEPTED'], ['101', 1, 'INVITED']]);
  assert.ok(!Number.isNaN(Date.parse(b.now)));
  await linked;

  // Busy lives can neither invite nor be invited again.
  assert.equal((await svc.call('POST', '/live/battle', { LiveId: liveId, mode: 'battle', random: true }, rafa)).status, 400);

  await svc.call('POST', '/__test/set', { battleSeconds: 1, battleResultMs: 300 });
  const active = next(socket, 'live:battle', (p) => p.battle && p.battle.status === 'ACTIVE');
  const asked = await battleCall(b.id, 'start', {});
  assert.equal(asked.status, 200);
  assert.equal(asked.json.battle.request.by, 0);
  const running = (await active).battle;
  assert.equal(running.request, null);
  assert.ok(Date.parse(running.endsAt) > Date.parse(running.now));

  const scored = next(socket, 'live:battle', (p) => p.battle && p.battle.members.some((m) => m.liveId === '101' && m.score > 0));
  await act('101', 'gift', { userId: 312, giftId: 2 });
  const after = (await scored).battle.members.find((m) => m.liveId === '101');
  assert.equal(after.top[0].user.id, 312);
  assert.equal(after.mvp.coins, after.score);

  const result = (await next(socket, 'live:battle', (p) => p.battle && p.battle.status === 'RESULT', 4000)).battle;
  assert.equal(result.winner, '101');
  assert.deepEqual(result.members.map((m) => m.place), [2, 1]);
  assert.ok(result.closesAt);
  const back = (await next(socket, 'live:battle', (p) => p.battle && p.battle.status === 'LINKED', 3000)).battle;
  assert.equal(back.winner, '101'); // a later request is a rematch

  const left = next(socket, 'live:battle', (p) => p.battle === null);
  assert.equal((await battleCall(b.id, 'leave')).status, 200);
  await left;
  assert.equal((await act('101', 'gift', { userId: 312 })).status, 200);
});

test('invitations received: refused, expired, and the join answer of a linked room', async () => {
  const liveId = await goLive();
  const invited = next(socket, 'battle:invite');
  const made = await act('102', 'invite', { target: liveId, mode: 'together' });
  assert.equal(made.status, 200);
  const inv = (await invited).battle;
  assert.equal(inv.mode, 'TOGETHER');
  assert.equal((await battleCall(inv.id, 'decline')).status, 200);
  assert.equal((await svc.call('GET', `/__test/battle/${inv.id}`)).json.status, 'DECLINED');
  assert.equal((await battleCall(inv.id, 'accept')).status, 400);

  await svc.call('POST', '/__test/set', { battleInviteMs: 100 });
  const second = (await act('103', 'invite', { target: liveId })).json.battle;
  await new Promise((resolve) => setTimeout(resolve, 400));
  const expired = (await svc.call('GET', `/__test/battle/${second.id}`)).json;
  assert.equal(expired.status, 'EXPIRED');
  assert.equal(expired.members[1].status, 'EXPIRED');

  await svc.call('POST', '/__test/set', { battleInviteMs: 30000 });
  const third = (await act('101', 'invite', { target: liveId })).json.battle;
  const accepted = await battleCall(third.id, 'accept');
  assert.equal(accepted.json.battle.status, 'LINKED');
  const viewer = await svc.connect(await svc.login('ana@tamvo.test'));
  const joined = await viewer.timeout(5000).emitWithAck('live:join', { liveId });
  viewer.close();
  assert.equal(joined.battle.id, third.id);
  assert.deepEqual(Object.keys(joined.othersGuests), ['101']);
});

test('start requests: refused by the other side, and one of its own withdrawn', async () => {
  const liveId = await goLive();
  await svc.call('POST', '/__test/battle/script', { liveId: '102', invite: 'accept', request: 'decline', delayMs: 30 });
  const linked = next(socket, 'live:battle', (p) => p.battle && p.battle.status === 'LINKED');
  const b = (await svc.call('POST', '/live/battle', { LiveId: liveId, mode: 'battle', StreamerId: 4 }, rafa)).json.battle;
  await linked;
  const refused = next(socket, 'battle:update', (p) => p.request);
  await battleCall(b.id, 'start', {});
  assert.deepEqual([(await refused).request, (await refused).by], ['DECLINED', '102']);

  const asked = next(socket, 'battle:request');
  await act('102', 'request');
  assert.equal((await asked).battle.request.by, 1);
  const cancelled = next(socket, 'battle:update', (p) => p.request);
  await act('102', 'decline');
  assert.deepEqual((await cancelled).request, 'CANCELED');
  assert.equal((await battleCall(b.id, 'start', { accept: true })).status, 400);
});

test('three and four lives: formats that fit, rights, refilling a slot, a freeze', async () => {
  const liveId = await goLive();
  const wrong = await svc.call('POST', '/live/battle',
    { LiveId: liveId, mode: 'battle', kind: 'teams', invites: [{ random: true, team: 0 }, { random: true, team: 0 }, { random: true, team: 1 }] }, rafa);
  assert.equal(wrong.status, 400);
  assert.equal((await svc.call('POST', '/live/battle', { LiveId: liveId, mode: 'duel', random: true }, rafa)).status, 400);

  await svc.call('POST', '/__test/battle/script', { liveId: '103', invite: 'decline', delayMs: 30 });
  const declined = next(socket, 'battle:update', (p) => p.battle.members.some((m) => m.status === 'DECLINED'));
  const b = (await svc.call('POST', '/live/battle',
    { LiveId: liveId, mode: 'battle', kind: 'teams', invites: [{ StreamerId: 5, team: 0 }, { StreamerId: 3, team: 1 }, { StreamerId: 4, team: 1 }] }, rafa)).json.battle;
  assert.deepEqual(b.members.map((m) => m.team), [0, 0, 1, 1]);
  const seat = (await declined).battle.members.find((m) => m.status === 'DECLINED');
  assert.equal(seat.liveId, '103');

  // Only the host refills, and only a free slot.
  assert.equal((await battleCall(b.id, 'invite', { random: true, slot: 2 })).status, 400);
  await svc.call('POST', '/__test/battle/script', { liveId: '103', invite: 'accept' });
  const linked = next(socket, 'live:battle', (p) => p.battle && p.battle.status === 'LINKED');
  const refilled = await battleCall(b.id, 'invite', { StreamerId: 5, slot: seat.slot });
  assert.equal(refilled.status, 200);
  const full = (await linked).battle;
  assert.equal(full.members.filter((m) => m.status === 'ACCEPTED').length, 4);

  // The host ends the running battle; then the streamer's video stops.
  await svc.call('POST', '/__test/set', { battleFreezeMs: 150 });
  const active = next(socket, 'live:battle', (p) => p.battle && p.battle.status === 'ACTIVE');
  const teams = Object.fromEntries(full.members.map((m) => [m.liveId, m.team]));
  await battleCall(b.id, 'start', { kind: 'teams', teams });
  await active;
  assert.equal((await battleCall(b.id, 'end')).status, 200);

  await svc.call('POST', `/live/${liveId}/heartbeat`, { video: false }, rafa);
  await new Promise((resolve) => setTimeout(resolve, 250));
  const froze = next(socket, 'live:battle', (p) => p.liveId === liveId);
  const beat = await svc.call('POST', `/live/${liveId}/heartbeat`, { video: false }, rafa);
  assert.equal(beat.json.frozen, true);
  assert.deepEqual(await froze, { liveId, battle: null, frozen: true });
  const rest = (await svc.call('GET', `/__test/battle/${b.id}`)).json;
  assert.equal(rest.members[0].frozen, true);
  assert.equal(rest.members.filter((m) => m.status === 'ACCEPTED').length, 3);
});

test("a linked broadcast's guest seats reach the other linked rooms", async () => {
  const liveId = await goLive();
  await svc.call('POST', '/__test/battle/script', { liveId: '101', invite: 'accept', delayMs: 20 });
  const linked = next(socket, 'live:battle', (p) => p.battle && p.battle.status === 'LINKED');
  await svc.call('POST', '/live/battle', { LiveId: liveId, mode: 'battle', StreamerId: 3 }, rafa);
  await linked;
  const seated = next(socket, 'live:guests', (p) => p.liveId === '101' && p.guests.length === 1);
  await svc.call('POST', '/__test/guests/act', { liveId: '101', userId: 7, act: 'sit', tone: false });
  assert.equal((await seated).guests[0].user.id, 7);

  // Once the link is gone, the other broadcast's seats stay in its own room.
  const ended = next(socket, 'live:battle', (p) => p.battle === null);
  await act('101', 'leave');
  await ended;
  let heard = false;
  socket.on('live:guests', (p) => (heard = heard || p.liveId === '101'));
  await svc.call('POST', '/__test/guests/act', { liveId: '101', userId: 8, act: 'sit', tone: false });
  // The own room's next seat comes after anything sent before it.
  const own = next(socket, 'live:guests', (p) => p.liveId === liveId);
  await svc.call('POST', '/__test/guests/act', { liveId, userId: 5, act: 'sit', tone: false });
  await own;
  assert.equal(heard, false);
});

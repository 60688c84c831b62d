'use strict';
// The media relay forwards a publisher's RTP to a watcher, over real
// WebRTC connections on loopback (werift on both ends).

const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const { setTimeout: delay } = require('node:timers/promises');
const { RTCPeerConnection, RTCRtpCodecParameters, MediaStreamTrack, RtpPacket, RtpHeader } = require('werift');
const { MediaHub } = require('../lib/media');
const { updateRolloverCount } = require('../lib/srtp-index');

const hub = new MediaHub({ generate: false });
const peers = [];

after(async () => {
  await Promise.allSettled(peers.map((pc) => pc.close()));
  hub.close();
});

function peer() {
  const pc = new RTCPeerConnection({
    codecs: {
      video: [new RTCRtpCodecParameters({ mimeType: 'video/VP8', clockRate: 90000, payloadType: 96 })],
      audio: [new RTCRtpCodecParameters({ mimeType: 'audio/opus', clockRate: 48000, channels: 2, payloadType: 111 })],
    },
    bundlePolicy: 'max-bundle',
    iceServers: [],
    iceAdditionalHostAddresses: ['127.0.0.1'],
    iceUseIpv6: false,
  });
  peers.push(pc);
  return pc;
}

async function until(what, check, ms = 10000) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await delay(20);
  }
}

async function described(pc, make) {
  await pc.setLocalDescription(await make());
  await until('gathering', () => pc.iceGatheringState === 'complete');
  return pc.localDescription.sdp;
}

// A publisher of broadcast `liveId` and one watcher of it, both connected.
// `received` collects the sequence numbers of the video the watcher gets.
async function publishAndWatch(liveId) {
  const pub = peer();
  const camera = new MediaStreamTrack({ kind: 'video' });
  pub.addTransceiver(camera, { direction: 'sendonly' });
  const answer = await hub.publish(liveId, 'host', await described(pub, () => pub.createOffer()));
  await pub.setRemoteDescription({ type: 'answer', sdp: answer });

  const sub = peer();
  const received = [];
  sub.onTrack.subscribe((t) => {
    if (t.kind === 'video') t.onReceiveRtp.subscribe((rtp) => received.push(rtp.header.sequenceNumber));
  });
  const { id, offer } = await hub.watch(liveId, 'host');
  await sub.setRemoteDescription({ type: 'offer', sdp: offer });
  await hub.answer(id, await described(sub, () => sub.createAnswer()));
  await until('both connections', () => pub.connectionState === 'connected' && sub.connectionState === 'connected');
  return { pub, camera, received };
}

// Sends video packets with the given sequence numbers, a few at a time.
async function send(camera, seqs) {
  for (let i = 0; i < seqs.length; i++) {
    const header = new RtpHeader({ payloadType: 96, sequenceNumber: seqs[i], timestamp: seqs[i] * 3000, marker: true });
    camera.writeRtp(new RtpPacket(header, Buffer.alloc(200, 0x55)));
    if (i % 20 === 19) await delay(2);
  }
}

test('the feed goes on after a burst of losses across the wrap of the sequence number', async () => {
  const { pub, camera, received } = await publishAndWatch('relay-wrap');
  // The network between the publisher and the relay loses every packet from
  // 65420 to 150, as a relay that could not read its socket for a moment.
  const lost = (seq) => seq >= 65420 || seq <= 150;
  const ice = pub.dtlsTransports[0].iceTransport.connection;
  const sendOnWire = ice.send;
  ice.send = (data) => {
    const rtp = data.length > 12 && data[0] >> 6 === 2 && (data[1] & 0x7f) === 96;
    return rtp && lost(data.readUInt16BE(2)) ? Promise.resolve() : sendOnWire(data);
  };
  const seqs = [];
  for (let s = 65300; s !== 600; s = (s + 1) & 0xffff) seqs.push(s);
  await send(camera, seqs);
  await until('the packets after the losses', () => received.some((s) => s > 150 && s < 600), 5000).catch(() => {});
  assert.ok(received.some((s) => s >= 65300 && s < 65420), 'the packets before the losses arrive');
  assert.ok(received.some((s) => s > 150 && s < 600), 'the packets after the losses arrive');
});

test('the rollover counter of each packet follows the sequence numbers seen before it', () => {
  const cases = [
    // sequence numbers in arrival order, the counter of the last one
    [[65534, 65535, 0, 1], 1],
    [[65400, 150], 1], // a gap across the wrap
    [[65530, 5, 65533], 0], // a late packet from before the wrap
    [[65530, 5, 65533, 6], 1],
    [[100, 40000], 0], // a jump forward within the same cycle
    [[10, 65000], 0], // nothing before the first cycle
  ];
  for (const [seqs, roc] of cases) {
    const s = { rolloverCounter: 0, lastSequenceNumber: 0 };
    for (const seq of seqs) updateRolloverCount(seq, s);
    assert.equal(s.rolloverCounter, roc, seqs.join(' '));
  }
});

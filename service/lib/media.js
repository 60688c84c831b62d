'use strict';
// The media server of the stand-in: a small selective forwarding unit on
// werift. A publisher's offer is answered here and its RTP is forwarded to
// every watcher of the same feed; a watcher gets an offer carrying one video
// and one audio track. Key-frame requests of watchers go back to the
// publisher. A broadcast that nobody publishes gets a generated test stream
// (GStreamer's test sources sent to us over loopback UDP), so the demo
// broadcasts show a picture.

const crypto = require('node:crypto');
const dgram = require('node:dgram');
const zlib = require('node:zlib');
const { spawn } = require('node:child_process');
const {
  RTCPeerConnection,
  RTCRtpCodecParameters,
  MediaStream,
  MediaStreamTrack,
  RtcpPayloadSpecificFeedback,
} = require('werift');
// Installs the standard SRTP index estimate into werift.
require('./srtp-index');

const HOST = '127.0.0.1';
const GATHER_TIMEOUT_MS = 5000;
const MAX_SDP = 64 * 1024;
const FIR_COUNT = 4; // the feedback message type of a full intra request (RFC 5104)

const codecs = () => ({
  video: [
    new RTCRtpCodecParameters({
      mimeType: 'video/VP8',
      clockRate: 90000,
      payloadType: 96,
      rtcpFeedback: [{ type: 'nack' }, { type: 'nack', parameter: 'pli' }, { type: 'ccm', parameter: 'fir' }],
    }),
  ],
  audio: [new RTCRtpCodecParameters({ mimeType: 'audio/opus', clockRate: 48000, channels: 2, payloadType: 111 })],
});

class SdpError extends Error {}

// A description from a client must at least look like SDP before werift
// parses it.
function checkSdp(sdp) {
  if (typeof sdp !== 'string' || !sdp.startsWith('v=0') || sdp.length > MAX_SDP || !/\r?\nm=/.test(sdp)) {
    throw new SdpError('not an SDP description');
  }
  return sdp;
}

// webrtcbin offers every section but the first as bundle-only (port 0) under
// max-bundle; werift would never deliver those tracks, so they are turned
// into plain bundled sections.
function unbundleOnly(sdp) {
  const eol = sdp.includes('\r\n') ? '\r\n' : '\n';
  const lines = sdp.split(/\r?\n/);
  const out = [];
  let section = [];
  const flush = () => {
    if (section.length && section.some((l) => l === 'a=bundle-only')) {
      section = section.filter((l) => l !== 'a=bundle-only');
      section[0] = section[0].replace(/^m=(\S+) 0 /, 'm=$1 9 ');
    }
    out.push(...section);
    section = [];
  };
  for (const line of lines) {
    if (line.startsWith('m=')) flush();
    if (line.startsWith('m=') || section.length) section.push(line);
    else out.push(line);
  }
  flush();
  return out.join(eol);
}

// The media server takes the DTLS server's part with a publisher, as it
// does with watchers. The client ends the handshake last, so the publisher
// reports "connected" and sends media only once the media server holds the
// keys; a handshake that does not end shows on the publisher's side. As the
// client, the media server now and then never got webrtcbin's closing flight
// (webrtcbin does not send it again), while the publisher, done on its side,
// sent media to every watcher that nobody could decrypt.
function asDtlsServer(sdp) {
  return sdp.replace(/^a=setup:active(\r?)$/gm, 'a=setup:passive$1');
}

// The `loseClosingFlights` test setting: every datagram from a publisher
// that carries a DTLS ChangeCipherSpec, its side's closing flight of the
// handshake, is lost on the way, so the media server never finishes the
// handshake.
function loseClosingFlights(pc) {
  const ice = pc.dtlsTransports[0] && pc.dtlsTransports[0].iceTransport.connection;
  if (!ice) return;
  const deliver = ice.onData.execute;
  ice.onData.execute = (data, ...rest) => (carriesChangeCipherSpec(data) ? undefined : deliver(data, ...rest));
}

function carriesChangeCipherSpec(buf) {
  for (let at = 0; at + 13 <= buf.length; at += 13 + buf.readUInt16BE(at + 11)) {
    if (buf[at] === 20) return true;
    if (buf[at] < 20 || buf[at] > 25) return false; // not a DTLS record
  }
  return false;
}

function waitGathered(pc) {
  if (pc.iceGatheringState === 'complete') return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(done, GATHER_TIMEOUT_MS);
    const sub = pc.iceGatheringStateChange.subscribe((state) => {
      if (state === 'complete') done();
    });
    function done() {
      clearTimeout(timer);
      sub.unSubscribe();
      resolve();
    }
  });
}

function newPeer() {
  return new RTCPeerConnection({
    codecs: codecs(),
    bundlePolicy: 'max-bundle',
    iceAdditionalHostAddresses: [HOST],
    iceUseIpv6: false,
  });
}

function closePeer(pc) {
  if (!pc) return;
  pc.close().catch(() => {});
}

// ---- a minimal STUN server (binding requests only) --------------------------

function startStun() {
  const socket = dgram.createSocket('udp4');
  socket.on('message', (msg, rinfo) => {
    if (msg.length < 20 || msg.readUInt16BE(0) !== 0x0001) return;
    const ip = rinfo.address.split('.').map(Number);
    let res;
    if (msg.readUInt32BE(4) !== 0x2112a442) {
      // A classic (RFC 3489) request, as libnice sends first: MAPPED-ADDRESS.
      res = Buffer.alloc(32);
      res.writeUInt16BE(0x0101, 0);
      res.writeUInt16BE(12, 2);
      msg.copy(res, 4, 4, 20);
      res.writeUInt16BE(0x0001, 20);
      res.writeUInt16BE(8, 22);
      res.writeUInt8(1, 25);
      res.writeUInt16BE(rinfo.port, 26);
      for (let i = 0; i < 4; i++) res.writeUInt8(ip[i] & 0xff, 28 + i);
    } else {
      res = Buffer.alloc(40);
      res.writeUInt16BE(0x0101, 0);
      res.writeUInt16BE(20, 2); // XOR-MAPPED-ADDRESS (12) + FINGERPRINT (8)
      msg.copy(res, 4, 4, 20); // cookie and transaction id
      res.writeUInt16BE(0x0020, 20);
      res.writeUInt16BE(8, 22);
      res.writeUInt8(1, 25);
      res.writeUInt16BE(rinfo.port ^ 0x2112, 26);
      const cookie = [0x21, 0x12, 0xa4, 0x42];
      for (let i = 0; i < 4; i++) res.writeUInt8((ip[i] ^ cookie[i]) & 0xff, 28 + i);
      res.writeUInt16BE(0x8028, 32);
      res.writeUInt16BE(4, 34);
      res.writeUInt32BE((zlib.crc32(res.subarray(0, 32)) ^ 0x5354554e) >>> 0, 36);
    }
    socket.send(res, rinfo.port, rinfo.address);
  });
  socket.on('error', () => {});
  return new Promise((resolve) => {
    socket.bind(0, HOST, () => resolve(socket));
  });
}

// ---- generated test stream -------------------------------------------------

// Test sources encoded by GStreamer and sent to two loopback UDP ports. The
// shell wrapper kills the pipeline when our end of its stdin closes, so it
// never outlives the service.
class Generator {
  // `tone` false sends silence in place of the tone; `small` a lighter picture
  // (the scripted guests' seats).
  constructor(onRtp, { tone = true, small = false } = {}) {
    this.onRtp = onRtp;
    this.tone = tone;
    this.small = small;
    this.sockets = [];
    this.child = null;
  }

  async start() {
    const bind = (kind) =>
      new Promise((resolve) => {
        const s = dgram.createSocket('udp4');
        s.on('message', (buf) => this.onRtp(kind, buf));
        s.on('error', () => {});
        s.bind(0, HOST, () => resolve(s));
      });
    const video = await bind('video');
    const audio = await bind('audio');
    this.sockets = [video, audio];
    const pipeline = [
      'gst-launch-1.0 -q',
      `videotestsrc is-live=true pattern=${this.small ? 'ball' : 'smpte'} !`,
      this.small ? 'video/x-raw,width=180,height=320,framerate=15/1 ! videoconvert !' : 'video/x-raw,width=360,height=640,framerate=30/1 ! videoconvert !',
      // A watcher waits for a key frame; a seat's receivers come and go often.
      `vp8enc deadline=1 cpu-used=8 target-bitrate=${this.small ? 150000 : 600000} keyframe-max-dist=${this.small ? 8 : 30} !`,
      `rtpvp8pay pt=96 mtu=1200 ! udpsink host=${HOST} port=${video.address().port} sync=false`,
      `audiotestsrc is-live=true ${this.tone ? 'wave=sine freq=440 volume=0.3' : 'wave=silence'} ! audioconvert ! audioresample !`,
      `opusenc bitrate=32000 ! rtpopuspay pt=111 ! udpsink host=${HOST} port=${audio.address().port} sync=false`,
    ].join(' ');
    try {
      this.child = spawn('sh', ['-c', `${pipeline} & pid=$!; read _; kill $pid 2>/dev/null`], {
        stdio: ['pipe', 'ignore', 'ignore'],
      });
      this.child.on('error', () => {});
      this.child.stdin.on('error', () => {});
    } catch {
      this.child = null;
    }
  }

  stop() {
    if (this.child) {
      try {
        this.child.stdin.end();
      } catch {
        /* already gone */
      }
      this.child = null;
    }
    for (const s of this.sockets) s.close();
    this.sockets = [];
  }
}

// ---- key frames a watcher did not ask for ----------------------------------

// Whether a VP8 RTP packet starts a frame, and whether that frame is a key
// frame: null when it starts none.
function vp8FrameStart(buf) {
  if (buf.length < 13) return null;
  const csrc = buf[0] & 0x0f;
  let at = 12 + 4 * csrc;
  if (buf[0] & 0x10) {
    if (buf.length < at + 4) return null;
    at += 4 + 4 * buf.readUInt16BE(at + 2);
  }
  if (buf.length <= at) return null;
  const d = buf[at];
  if (!(d & 0x10) || (d & 0x07) !== 0) return null;
  let hdr = 1;
  if (d & 0x80) {
    const x = buf[at + 1];
    hdr++;
    if (x & 0x80) hdr += buf[at + 2] & 0x80 ? 2 : 1;
    if (x & 0x40) hdr++;
    if (x & 0x30) hdr++;
  }
  if (buf.length <= at + hdr) return null;
  return (buf[at + hdr] & 0x01) === 0;
}

// A watcher's link that loses every key frame sent before the watcher asked
// for one (the `keyFramesOnRequest` test setting): its picture then appears
// only once it requests a key frame, as a real viewer's must after a loss.
class KeyFrameGate {
  constructor() {
    this.asked = false;
    this.dropping = false;
  }

  pass(buf) {
    if (this.asked) return true;
    const key = vp8FrameStart(buf);
    if (key !== null) this.dropping = key;
    return !this.dropping;
  }
}

// ---- feeds -----------------------------------------------------------------

// One feed of a broadcast: the streamer's ("host") or a seated guest's. Its
// sinks outlive publisher connections, so a republish reaches the same
// watchers.
class Feed {
  constructor(key) {
    this.key = key;
    this.publisher = null; // { pc, requestKeyFrame }
    this.generator = null;
    this.sinks = { video: new Set(), audio: new Set() };
  }

  forward(kind, rtp) {
    const buf = Buffer.isBuffer(rtp) ? rtp : rtp.serialize();
    for (const track of this.sinks[kind]) {
      if (track.keyGate && !track.keyGate.pass(buf)) continue;
      try {
        track.writeRtp(buf);
      } catch {
        /* a closed watcher */
      }
    }
  }

  requestKeyFrame() {
    if (this.publisher) this.publisher.requestKeyFrame();
  }

  stopGenerator() {
    if (this.generator) {
      this.generator.stop();
      this.generator = null;
    }
  }

  close() {
    this.stopGenerator();
    if (this.publisher) closePeer(this.publisher.pc);
    this.publisher = null;
  }
}

class MediaHub {
  // `settings` returns the service's test settings.
  constructor({ generate = true, settings = () => ({}) } = {}) {
    this.generate = generate;
    this.settings = settings;
    this.feeds = new Map(); // `${liveId}/${key}` -> Feed
    this.watchers = new Map(); // watcher id -> { pc, feed, tracks }
    this.stun = null;
  }

  async iceServers() {
    if (!this.stun) this.stun = startStun();
    const socket = await this.stun;
    return [{ urls: [`stun:${HOST}:${socket.address().port}`] }];
  }

  feed(liveId, key) {
    const id = `${liveId}/${key}`;
    let f = this.feeds.get(id);
    if (!f) {
      f = new Feed(key);
      this.feeds.set(id, f);
    }
    return f;
  }

  hasPublisher(liveId, key) {
    const f = this.feeds.get(`${liveId}/${key}`);
    return !!(f && f.publisher);
  }

  // Answers a publisher's offer; a new offer replaces the feed's earlier
  // connection. Throws SdpError for a description werift cannot take.
  async publish(liveId, key, offer) {
    checkSdp(offer);
    const feed = this.feed(liveId, key);
    const pc = newPeer();
    const receivers = [];
    pc.onTrack.subscribe((track) => {
      const kind = track.kind === 'audio' ? 'audio' : 'video';
      track.onReceiveRtp.subscribe((rtp) => {
        if (feed.publisher && feed.publisher.pc === pc) feed.forward(kind, rtp);
      });
    });
    pc.onRemoteTransceiverAdded.subscribe((t) => receivers.push(t));
    try {
      await pc.setRemoteDescription({ type: 'offer', sdp: unbundleOnly(offer) });
      const answer = await pc.createAnswer();
      await pc.setLocalDescription({ type: 'answer', sdp: asDtlsServer(answer.sdp) });
      if (this.settings().loseClosingFlights) loseClosingFlights(pc);
      await waitGathered(pc);
    } catch (err) {
      closePeer(pc);
      throw new SdpError(err && err.message ? err.message : String(err));
    }
    const requestKeyFrame = () => {
      for (const t of pc.getTransceivers()) {
        if (t.kind !== 'video') continue;
        const track = t.receiver.tracks && t.receiver.tracks[0];
        if (track && track.ssrc) t.receiver.sendRtcpPLI(track.ssrc).catch(() => {});
      }
    };
    if (feed.publisher) closePeer(feed.publisher.pc);
    feed.stopGenerator();
    feed.publisher = { pc, requestKeyFrame };
    pc.connectionStateChange.subscribe((state) => {
      if (state === 'connected') requestKeyFrame();
    });
    return pc.localDescription.sdp;
  }

  // A generated stream in place of a publisher (a scripted guest's seat); a
  // second call restarts it, as a guest publishing anew would.
  async generateFeed(liveId, key, options = {}) {
    const feed = this.feed(liveId, key);
    if (feed.publisher) closePeer(feed.publisher.pc);
    feed.publisher = null;
    feed.stopGenerator();
    // Answered once the picture flows, as a publish is once it connected.
    let flowing;
    const first = new Promise((resolve) => {
      flowing = resolve;
      setTimeout(resolve, 5000).unref();
    });
    feed.generator = new Generator(
      (kind, buf) => {
        if (kind === 'video') flowing();
        feed.forward(kind, buf);
      },
      { small: true, ...options },
    );
    await feed.generator.start();
    await first;
  }

  // Ends one feed's publisher or generator; its watchers stay until they go.
  closeFeed(liveId, key) {
    const f = this.feeds.get(`${liveId}/${key}`);
    if (f) f.close();
  }

  // Creates a watcher of a feed and returns { id, offer }.
  async watch(liveId, key, { generate = false } = {}) {
    const feed = this.feed(liveId, key);
    if (generate && this.generate && !feed.publisher && !feed.generator) {
      feed.generator = new Generator((kind, buf) => feed.forward(kind, buf));
      await feed.generator.start();
    }
    const pc = newPeer();
    const stream = new MediaStream({ id: `tamvo-${liveId}-${key}` });
    const video = new MediaStreamTrack({ kind: 'video' });
    const audio = new MediaStreamTrack({ kind: 'audio' });
    const tv = pc.addTransceiver(video, { direction: 'sendonly', streams: [stream] });
    pc.addTransceiver(audio, { direction: 'sendonly', streams: [stream] });
    if (this.settings().keyFramesOnRequest) video.keyGate = new KeyFrameGate();
    // A watcher asks for a key frame with a PLI or, as webrtcbin does when
    // the offer allows it, a FIR; either goes on to the publisher.
    const askKeyFrame = () => {
      if (video.keyGate) video.keyGate.asked = true;
      feed.requestKeyFrame();
    };
    tv.sender.onPictureLossIndication.subscribe(askKeyFrame);
    // werift routes a FIR to no sender (it names no media source), so it is
    // heard on the connection's transport.
    tv.sender.dtlsTransport.onRtcp.subscribe((rtcp) => {
      if (rtcp.type === RtcpPayloadSpecificFeedback.type && rtcp.feedback && rtcp.feedback.count === FIR_COUNT) askKeyFrame();
    });
    pc.connectionStateChange.subscribe((state) => {
      if (state === 'connected') feed.requestKeyFrame();
      if (state === 'failed' || state === 'closed') this.drop(id);
    });
    await pc.setLocalDescription(await pc.createOffer());
    await waitGathered(pc);
    const id = crypto.randomBytes(12).toString('hex');
    feed.sinks.video.add(video);
    feed.sinks.audio.add(audio);
    this.watchers.set(id, { pc, feed, tracks: [video, audio], answered: false });
    return { id, offer: pc.localDescription.sdp };
  }

  // Applies a watcher's answer. Throws SdpError for a bad answer (and drops
  // the watcher), a plain Error when the watcher is unknown.
  async answer(id, sdp) {
    const w = this.watchers.get(id);
    if (!w) throw new Error('unknown watcher');
    try {
      checkSdp(sdp);
      if (w.answered) throw new SdpError('already answered');
      await w.pc.setRemoteDescription({ type: 'answer', sdp });
      w.answered = true;
    } catch (err) {
      // A bad second answer leaves a running connection alone.
      if (!w.answered) this.drop(id);
      throw err instanceof SdpError ? err : new SdpError(err && err.message ? err.message : String(err));
    }
  }

  drop(id) {
    const w = this.watchers.get(id);
    if (!w) return;
    this.watchers.delete(id);
    for (const t of w.tracks) {
      w.feed.sinks[t.kind].delete(t);
      t.stop();
    }
    closePeer(w.pc);
  }

  // Ends a broadcast's media: its publishers, generators and watchers.
  closeLive(liveId) {
    const prefix = `${liveId}/`;
    for (const [id, w] of [...this.watchers]) {
      for (const [fid, f] of this.feeds) if (fid.startsWith(prefix) && f === w.feed) this.drop(id);
    }
    for (const [fid, f] of [...this.feeds]) {
      if (fid.startsWith(prefix)) {
        f.close();
        this.feeds.delete(fid);
      }
    }
  }

  reset() {
    for (const id of [...this.watchers.keys()]) this.drop(id);
    for (const f of this.feeds.values()) f.close();
    this.feeds.clear();
  }

  close() {
    this.reset();
    if (this.stun) this.stun.then((s) => s.close()).catch(() => {});
    this.stun = null;
  }
}

module.exports = { MediaHub, SdpError, unbundleOnly, checkSdp };

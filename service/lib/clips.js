'use strict';
// The demo videos: short H.264 + AAC MP4s (index first) made with
// gst-launch-1.0 when missing, so the repository carries no video files.
// Served with byte ranges; the settings `videoDelayMs` (before the reply) and
// `videoCutAt` (bytes sent before the link drops) slow or break a download.

const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');

const DIR = path.join(__dirname, '..', 'media', 'video');

// name -> [width, height, seconds, pattern]
const CLIPS = {
  'video-201.mp4': [360, 640, 5, 'ball'],
  'video-202.mp4': [360, 640, 5, 'smpte100'],
  'video-203.mp4': [360, 640, 5, 'pinwheel'],
  'video-204.mp4': [360, 640, 5, 'spokes'],
  'video-205.mp4': [640, 360, 5, 'bar'],
  'video-206.mp4': [360, 640, 5, 'circular'],
};
const FPS = 30;
// Clips made by an older recipe are made again (replaced in place, so a
// service serving one meanwhile keeps reading the old file).
const RECIPE = 'i420-1';
const RECIPE_FILE = path.join(DIR, '.recipe');

function gstArgs(file, [w, h, seconds, pattern]) {
  const frames = seconds * FPS;
  const audioBuffers = Math.ceil((seconds * 44100) / 1024);
  return [
    '-q',
    'videotestsrc', `num-buffers=${frames}`, `pattern=${pattern}`, '!',
    // 8-bit 4:2:0, as phones record and every decoder plays; left open,
    // x264enc picks 10-bit 4:4:4.
    `video/x-raw,format=I420,width=${w},height=${h},framerate=${FPS}/1`, '!',
    'x264enc', 'speed-preset=ultrafast', `key-int-max=${FPS}`, '!', 'h264parse', '!', 'queue', '!', 'mux.',
    'audiotestsrc', `num-buffers=${audioBuffers}`, 'samplesperbuffer=1024', 'wave=sine', '!',
    'audio/x-raw,rate=44100,channels=2', '!', 'avenc_aac', '!', 'queue', '!', 'mux.',
    'mp4mux', 'name=mux', 'faststart=true', '!', 'filesink', `location=${file}`,
  ];
}

function makeOne(name, again) {
  const target = path.join(DIR, name);
  if (!again && fs.existsSync(target)) return Promise.resolve();
  // Written aside and renamed, so services starting together never read a
  // half-made file.
  const part = `${target}.${process.pid}.part`;
  return new Promise((resolve, reject) => {
    const p = spawn('gst-launch-1.0', gstArgs(part, CLIPS[name]), { stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    p.stderr.on('data', (d) => (err += d));
    p.on('error', reject);
    p.on('exit', (code) => {
      if (code === 0) {
        fs.renameSync(part, target);
        resolve();
      } else {
        fs.rmSync(part, { force: true });
        reject(new Error(`gst-launch-1.0 failed for ${name}: ${err}`));
      }
    });
  });
}

async function ensureClips() {
  fs.mkdirSync(DIR, { recursive: true });
  let made = '';
  try {
    made = fs.readFileSync(RECIPE_FILE, 'utf8').trim();
  } catch {}
  const again = made !== RECIPE;
  await Promise.all(Object.keys(CLIPS).map((name) => makeOne(name, again)));
  if (again) fs.writeFileSync(RECIPE_FILE, RECIPE);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Sends a clip (a whole file or one byte range) straight to the socket.
async function sendClip(ctx, file, settings) {
  const { res, req } = ctx;
  let stat;
  try {
    stat = fs.statSync(file);
    if (!stat.isFile()) throw new Error('not a file');
  } catch {
    return false;
  }
  const delay = Number(settings.videoDelayMs) || 0;
  if (delay > 0) await sleep(delay);
  const size = stat.size;
  let start = 0;
  let end = size - 1;
  let status = 200;
  const range = /^bytes=(\d*)-(\d*)$/.exec(String(req.headers.range || ''));
  if (range && (range[1] || range[2])) {
    if (range[1]) {
      start = Number(range[1]);
      if (range[2]) end = Math.min(Number(range[2]), size - 1);
    } else {
      start = Math.max(0, size - Number(range[2]));
    }
    if (start > end || start >= size) {
      res.writeHead(416, { 'content-range': `bytes */${size}` });
      res.end();
      return true;
    }
    status = 206;
  }
  const headers = {
    'content-type': 'video/mp4',
    'accept-ranges': 'bytes',
    'content-length': end - start + 1,
    'cache-control': 'no-store',
  };
  if (status === 206) headers['content-range'] = `bytes ${start}-${end}/${size}`;
  res.writeHead(status, headers);
  if (ctx.method === 'HEAD') {
    res.end();
    return true;
  }
  const cutAt = Number(settings.videoCutAt);
  if (cutAt > 0 && end - start + 1 > cutAt) {
    const fd = fs.openSync(file, 'r');
    const buf = Buffer.alloc(cutAt);
    fs.readSync(fd, buf, 0, cutAt, start);
    fs.closeSync(fd);
    res.write(buf, () => setTimeout(() => res.socket && res.socket.destroy(), 20));
    return true;
  }
  fs.createReadStream(file, { start, end }).on('error', () => res.destroy()).pipe(res);
  return true;
}

// Real duration of an MP4 in seconds, from its movie header (mvhd).
function mp4Seconds(buf) {
  const at = buf.indexOf('mvhd');
  if (at < 4 || at + 28 > buf.length) return null;
  const version = buf[at + 4];
  if (version === 1) {
    if (at + 40 > buf.length) return null;
    const scale = buf.readUInt32BE(at + 24);
    const duration = Number(buf.readBigUInt64BE(at + 28));
    return scale ? duration / scale : null;
  }
  const scale = buf.readUInt32BE(at + 16);
  const duration = buf.readUInt32BE(at + 20);
  return scale ? duration / scale : null;
}

module.exports = { DIR, CLIPS, ensureClips, sendClip, mp4Seconds };

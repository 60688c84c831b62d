'use strict';
// Writes the demo pictures into media/image/. Run once; the output is kept
// in the repository so the service needs nothing at start.
//   node tools/make-media.js
const fs = require('node:fs');
const path = require('node:path');
const { encodeRgb } = require('../lib/png');

const out = path.join(__dirname, '..', 'media', 'image');
fs.mkdirSync(out, { recursive: true });

const PAIRS = [
  [[255, 61, 113], [255, 154, 60]],
  [[124, 77, 255], [0, 200, 255]],
  [[0, 180, 120], [190, 240, 60]],
  [[255, 120, 40], [255, 220, 80]],
  [[40, 90, 220], [140, 60, 200]],
  [[230, 50, 160], [120, 40, 230]],
  [[20, 150, 170], [80, 220, 200]],
  [[90, 90, 110], [170, 170, 190]],
];

const mix = (a, b, t) => a.map((v, i) => Math.round(v + (b[i] - v) * t));

// A diagonal gradient with a soft light disc: a face-like blob for avatars.
function avatar(n, size) {
  const [c1, c2] = PAIRS[(n - 1) % PAIRS.length];
  const cx = size / 2;
  const cy = size * 0.42;
  const r = size * 0.22;
  return encodeRgb(size, size, (x, y) => {
    const base = mix(c1, c2, (x + y) / (2 * size));
    const d = Math.hypot(x - cx, y - cy);
    const body = Math.hypot((x - cx) / 1.6, y - size * 1.02) < size * 0.3;
    if (d < r || body) return mix(base, [255, 255, 255], 0.55);
    return base;
  });
}

// A portrait cover: vertical gradient with horizontal bands.
function cover(n, w, h) {
  const [c1, c2] = PAIRS[(n + 2) % PAIRS.length];
  return encodeRgb(w, h, (x, y) => {
    const base = mix(c1, c2, y / h);
    return Math.floor(y / 40) % 2 ? mix(base, [0, 0, 0], 0.08) : base;
  });
}

for (let n = 1; n <= 8; n++) fs.writeFileSync(path.join(out, `avatar-${n}.png`), avatar(n, 256));
for (let n = 1; n <= 4; n++) fs.writeFileSync(path.join(out, `cover-${n}.png`), cover(n, 360, 640));
console.log(`wrote pictures to ${out}`);

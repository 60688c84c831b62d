'use strict';
// Which chat texts a streamer's blocked words hide.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { hidden } = require('../lib/routes/studio');

test('a blocked word hides a line whatever its case, accents and spacing, only as a whole word', () => {
  const words = ['bobão', 'sai daqui', 'mala'];
  const cases = [
    ['seu bobão', true],
    ['QUE BOBAO!', true],
    ['bobao.', true],
    ['Sai   Daqui, gente', true],
    ['sai, daqui', false],
    ['malabares na live', false],
    ['que mala', true],
    ['bobãozinho', false],
    ['boa noite', false],
    ['', false],
  ];
  for (const [text, expected] of cases) assert.equal(hidden(words, text), expected, text);
  assert.equal(hidden([], 'seu bobão'), false);
  assert.equal(hidden(['  '], 'qualquer coisa'), false);
});

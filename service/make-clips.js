'use strict';
// Makes the demo videos once at set-up, so services started side by side by
// the tests find them ready instead of each making them.
const { ensureClips } = require('./lib/clips');

ensureClips().catch((err) => {
  process.stderr.write(`cannot make the demo videos: ${err.message}\n`);
  process.exit(1);
});

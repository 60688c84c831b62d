'use strict';
// Version gate: the lowest build of the desktop client that may still run.

module.exports = function versionRoutes(r, { store }) {
  r.route('GET', '/version/macos', () => {
    const s = store.settings;
    const reply = { minimumBuild: Number(s.minBuild) || 0 };
    if (s.storeUrl) reply.storeUrl = String(s.storeUrl);
    if (s.whatsNew) reply.whatsNew = String(s.whatsNew);
    return reply;
  });
};

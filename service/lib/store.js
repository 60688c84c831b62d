'use strict';
// In-memory store: users, sessions, broadcasts, videos and the test settings.
// Records sent to the client are built here so every route shapes them alike.

const crypto = require('node:crypto');
const demo = require('./demo');

const DEFAULT_SETTINGS = () => ({
  minBuild: 1, // version gate: lowest build that may run
  storeUrl: null,
  whatsNew: null,
  delayMs: {}, // path or route pattern (or realtime event) -> delay
  replyDelayMs: {}, // path or route pattern -> delay after it ran, before its reply goes
  fail: {}, // path or route pattern (or realtime event) -> forced failure
  manifest: {}, // merged over the update manifest; a null value drops the key
  downloadNoLength: false, // send the update file without content-length
  releaseDir: null, // a folder ./dev package wrote: its manifest and archive are served
  keyFramesOnRequest: false, // watchers lose the key frames they did not ask for
  loseClosingFlights: false, // a publisher's closing DTLS flights never reach the media server
});

// Hashing the demo passwords is slow on purpose; do it once per process.
const hashCache = new Map();
function hashPassword(password) {
  if (!hashCache.has(password)) {
    const salt = crypto.randomBytes(16);
    hashCache.set(password, { salt, hash: crypto.scryptSync(password, salt, 32) });
  }
  return hashCache.get(password);
}

function passwordMatches(stored, password) {
  if (!stored || typeof password !== 'string') return false;
  const hash = crypto.scryptSync(password, stored.salt, 32);
  return crypto.timingSafeEqual(hash, stored.hash);
}

const digits = (s) => String(s || '').replace(/\D/g, '');

function isPlainObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

class Store {
  constructor() {
    this.baseUrl = '';
    this.reset();
  }

  reset() {
    this.users = new Map();
    for (const u of demo.users()) {
      const { password, ...rest } = u;
      this.users.set(String(u.id), { ...rest, passwordHash: hashPassword(password) });
    }
    this.lives = new Map(demo.lives().map((l) => [String(l.id), l]));
    this.videos = new Map(demo.videos().map((v) => [String(v.id), v]));
    this.sessions = new Map(); // token -> user id
    this.params = null; // platform parameters, made on first use
    this.settings = DEFAULT_SETTINGS();
  }

  // Top-level keys replace; object values merge one level deep; null removes
  // a key (back to its default at the top level).
  mergeSettings(patch) {
    const defaults = DEFAULT_SETTINGS();
    for (const [k, v] of Object.entries(patch)) {
      if (v === null) {
        if (k in defaults) this.settings[k] = defaults[k];
        else delete this.settings[k];
      } else if (isPlainObject(v) && isPlainObject(this.settings[k])) {
        const merged = { ...this.settings[k] };
        for (const [ik, iv] of Object.entries(v)) {
          if (iv === null) delete merged[ik];
          else merged[ik] = iv;
        }
        this.settings[k] = merged;
      } else {
        this.settings[k] = v;
      }
    }
    return this.settings;
  }

  url(path) {
    return this.baseUrl + path;
  }

  pictureUrl(name) {
    return name ? this.url('/file/image/' + encodeURIComponent(name)) : null;
  }

  // ---- users and sessions ------------------------------------------------

  user(id) {
    return this.users.get(String(id)) || null;
  }

  // The sign-in form takes an e-mail address or a phone number.
  userByLogin(login) {
    const text = String(login || '').trim();
    if (!text) return null;
    if (text.includes('@')) {
      const email = text.toLowerCase();
      for (const u of this.users.values()) if (u.email.toLowerCase() === email) return u;
      return null;
    }
    const d = digits(text);
    if (d.length < 8) return null;
    for (const u of this.users.values()) {
      const p = digits(u.phone);
      // With or without the country code.
      if (p === d || (d.length >= 10 && p.endsWith(d) && p.length - d.length <= 2)) return u;
    }
    return null;
  }

  checkPassword(user, password) {
    return passwordMatches(user && user.passwordHash, password);
  }

  startSession(user) {
    const token = crypto.randomBytes(32).toString('hex');
    this.sessions.set(token, String(user.id));
    return token;
  }

  userByToken(token) {
    if (typeof token !== 'string' || !token) return null;
    const id = this.sessions.get(token);
    return id ? this.user(id) : null;
  }

  endSession(token) {
    return this.sessions.delete(token);
  }

  // ---- broadcasts and videos ---------------------------------------------

  live(id) {
    return this.lives.get(String(id)) || null;
  }

  liveOf(userId) {
    for (const l of this.lives.values()) {
      if (String(l.streamerId) === String(userId) && l.status !== 'ENDED') return l;
    }
    return null;
  }

  onAir() {
    return [...this.lives.values()].filter((l) => l.status !== 'ENDED');
  }

  video(id) {
    return this.videos.get(String(id)) || null;
  }

  // ---- records -------------------------------------------------------------

  isAdmin(u) {
    return !!u && u.permission === demo.PERMISSION.ADMIN;
  }

  isStreamer(u) {
    return !!u && u.permission === demo.PERMISSION.STREAMER;
  }

  // The signed-in user's own record (GET /user/me).
  sessionUser(u) {
    const live = this.liveOf(u.id);
    const rec = {
      id: u.id,
      username: u.username,
      nickname: u.nickname,
      name: u.name,
      email: u.email,
      emailVerified: u.emailVerified,
      phone: u.phone,
      bio: u.bio,
      pictureUrl: this.pictureUrl(u.picture),
      level: u.level,
      followers: u.followers,
      following: u.following,
      permission: u.permission,
      isAdmin: this.isAdmin(u),
      isStreamer: this.isStreamer(u),
      agencies: [],
      agencyInvites: 0,
      streamerAgency: null,
      notifyPush: u.notifyPush,
      notifyEmail: u.notifyEmail,
      notifyWhatsapp: u.notifyWhatsapp,
      nearbyVisible: u.nearbyVisible,
      liveId: live ? String(live.id) : null,
    };
    // Agencies (routes/agency.js) fill in the user's agencies and invites.
    if (this.agencyFields) Object.assign(rec, this.agencyFields(u));
    if (u.nicknameNextChange) rec.nicknameNextChange = u.nicknameNextChange;
    if (u.usernameNextChange) rec.usernameNextChange = u.usernameNextChange;
    return rec;
  }

  // Another user as records embed it.
  userSummary(u, extra = {}) {
    if (!u) return {};
    const live = this.liveOf(u.id);
    return {
      id: u.id,
      username: u.username,
      nickname: u.nickname,
      pictureUrl: this.pictureUrl(u.picture),
      level: u.level,
      isStreamer: this.isStreamer(u),
      liveId: live ? String(live.id) : null,
      ...extra,
    };
  }

  liveRecord(l) {
    const s = this.user(l.streamerId);
    const rec = {
      id: l.id,
      title: l.title,
      status: l.status,
      viewers: l.viewers,
      likes: l.likes,
      coverUrl: this.pictureUrl(l.cover),
      startedAt: l.startedAt,
      shareUrl: this.url(`/l/${l.id}`),
      streamer: s
        ? { id: s.id, username: s.username, nickname: s.nickname, pictureUrl: this.pictureUrl(s.picture), level: s.level }
        : {},
    };
    if (l.status === 'ENDED') {
      rec.endedAt = l.endedAt;
      rec.peakViewers = l.peakViewers || 0;
      rec.totalViewers = l.totalViewers || 0;
      rec.giftCoins = l.giftCoins || 0;
    }
    return rec;
  }

  videoRecord(v, viewer = null) {
    // Tests may show a video as still being prepared (setting `videoStatus`: id -> status).
    const forced = this.settings.videoStatus && this.settings.videoStatus[String(v.id)];
    const status = forced || v.status;
    // ... and give a video another address (setting `videoUrl`: id -> address).
    const url = this.settings.videoUrl && this.settings.videoUrl[String(v.id)];
    return {
      id: v.id,
      url: url || this.url((v.uploaded ? '/media/upload/' : '/media/video/') + encodeURIComponent(v.file || '')),
      coverUrl: this.pictureUrl(v.cover),
      width: v.width,
      height: v.height,
      caption: v.caption,
      views: v.views,
      likes: v.likes,
      liked: !!viewer && !!v.likedBy && v.likedBy.has(String(viewer.id)),
      comments: v.comments,
      isMine: !!viewer && String(viewer.id) === String(v.authorId),
      shareUrl: this.url(`/v/${v.id}`),
      status,
      readyAt: status === 'READY' ? v.createdAt : null,
      createdAt: v.createdAt,
      author: this.userSummary(this.user(v.authorId)),
    };
  }
}

module.exports = { Store, DEFAULT_SETTINGS };

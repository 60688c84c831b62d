'use strict';
// The administrators' lists: accounts with their access level, agency and
// store-review flag; reports and their outcome; withdrawal authorisation;
// switching agencies on and off; the coin packages and gifts catalogues.
// Everything here refuses anyone but an administrator.
//
// The lists live where their owners keep them: reports in routes/social.js,
// agencies in routes/agency.js, withdrawals and packages in routes/wallet.js.
//
// Test settings (POST /__test/set):
//   adminAuthorize: 'PAID' | 'SENDING' (default): what an authorisation
//   answers and leaves the request as.
//   adminListDelayMs: { STATUS: ms }: the reports and withdrawals lists of
//   that status answer late (replies overtaking each other).

const { fail, requireUser } = require('../http');
const { PERMISSION } = require('../demo');
const { giftList } = require('../gift-catalog');

const MSG_ADMIN = 'Acesso restrito a administradores.';
const MSG_NO_USER = 'Usuário não encontrado.';
const MSG_LEVEL = 'Nível de acesso inválido.';
const MSG_NO_AGENCY = 'Agência não encontrada.';
const MSG_REVIEW = 'Informe se é conta de revisão.';
const MSG_NO_REPORT = 'Denúncia não encontrada.';
const MSG_REPORT_STATUS = 'Situação da denúncia inválida.';
const MSG_NO_WITHDRAWAL = 'Saque não encontrado.';
const MSG_NOT_PENDING = 'Este saque não está mais aguardando.';
const MSG_WITHDRAWAL_STATUS = 'Situação do saque inválida.';
const MSG_ACTIVE = 'Informe se fica ativa.';
const MSG_NOT_APPROVED = 'Só agências aprovadas podem ser ativadas.';
const MSG_NO_ENTRY = 'Item não encontrado.';
const MSG_AMOUNT = 'Valor inválido.';
const MSG_NAME = 'Informe o nome.';

const LEVELS = [PERMISSION.USER, PERMISSION.STREAMER, PERMISSION.ADMIN, PERMISSION.BLOCKED];
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const norm = (s) => String(s || '').normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();
const hoursAgo = (h) => new Date(Date.now() - h * 3600000).toISOString();
// Qt writes 70.0 as 70 and may send a number as text: numbers are compared as
// numbers, whatever their written form.
const numberOf = (v) => {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v))) return Number(v);
  return null;
};

function demoReports() {
  return [
    { reporterId: 1, UserId: 5, reason: 'HARASSMENT', details: 'Xingou todo mundo no chat.', LiveId: '101', message: 'vocês são uns lixos', VideoId: null, at: hoursAgo(2) },
    { reporterId: 8, UserId: 4, reason: 'SPAM', details: '', LiveId: null, message: null, VideoId: '201', at: hoursAgo(5) },
    { reporterId: 1, UserId: 6, reason: 'FRAUD', details: 'Pediu Pix fora do app.', LiveId: '102', message: null, VideoId: '202', at: hoursAgo(9) },
    { reporterId: 3, UserId: null, reason: 'COPYRIGHT', details: 'Conta já apagada.', LiveId: null, message: '', VideoId: null, at: hoursAgo(30) },
    { reporterId: 4, UserId: 7, reason: 'SEXUAL', details: '', LiveId: '103', message: null, VideoId: null, at: hoursAgo(50), status: 'RESOLVED' },
    { reporterId: 5, UserId: 1, reason: 'OTHER', details: 'Engano.', LiveId: null, message: null, VideoId: null, at: hoursAgo(70), status: 'DISMISSED' },
  ];
}

function demoWithdrawals() {
  const row = (id, key, ownerType, amountCentavos, status, h, pix, extra = {}) => ({
    key, id: String(id), ownerType, amountCentavos, status, createdAt: hoursAgo(h), note: null, authorizedAt: null, ...pix, ...extra,
  });
  const luna = { pixKeyType: 'CPF', pixKey: '529.982.247-25', holderName: 'Luna Reis' };
  const estrela = { pixKeyType: 'CNPJ', pixKey: '11.222.333/0001-81', holderName: 'Agência Estrela' };
  const platform = { pixKeyType: 'EMAIL', pixKey: 'financeiro@tamvo.test', holderName: 'Tamvo Tecnologia' };
  return [
    row(4001, 'USER:3', 'USER', 25000, 'PENDING', 3, luna),
    row(4002, 'AGENCY:7', 'AGENCY', 180000, 'PENDING', 6, estrela),
    row(4003, 'PLATFORM', 'PLATFORM', 990000, 'PENDING', 20, platform),
    row(4004, 'USER:4', 'USER', 7000, 'SENDING', 26, { ...luna, holderName: 'Theo Lima' }, { authorizedAt: hoursAgo(25) }),
    row(4005, 'USER:3', 'USER', 12000, 'PAID', 72, luna, { authorizedAt: hoursAgo(71) }),
    row(4006, 'USER:5', 'USER', 5000, 'REJECTED', 96, { ...luna, holderName: 'Caio Nunes' }, { note: 'Chave Pix de outra pessoa.' }),
  ];
}

module.exports = function adminRoutes(r, { store }) {
  const reset = store.reset.bind(store);
  store.reset = () => {
    reset();
    store.adminState = null;
  };
  // Seeds the owners' lists with demo rows once per reset.
  const A = () => {
    if (store.adminState) return store.adminState;
    const s = { nextReport: 1, nextGift: 100, gifts: null };
    store.adminState = s;
    const reports = store.social.reports();
    reports.unshift(...demoReports());
    store.walletState().withdrawals.push(...demoWithdrawals());
    return s;
  };
  const admin = (ctx) => {
    const user = requireUser(ctx);
    if (!store.isAdmin(user)) throw fail(403, MSG_ADMIN);
    A();
    return user;
  };
  const body = (ctx) => (isObject(ctx.body) ? ctx.body : {});
  const listDelay = (status) => {
    const d = store.settings.adminListDelayMs;
    return isObject(d) && Number.isFinite(d[status]) ? sleep(d[status]) : Promise.resolve();
  };

  // ---- accounts ------------------------------------------------------------
  const agencies = () => store.agencyRegistry();
  const agencyOf = (userId) => [...agencies().agencies.values()].find((a) => a.streamers.includes(String(userId))) || null;
  const userRow = (u) => {
    const a = agencyOf(u.id);
    return {
      id: String(u.id), nickname: u.nickname, username: u.username, email: u.email, pictureUrl: store.pictureUrl(u.picture),
      permission: u.permission, AgencyId: a ? a.id : null, agency: a ? { id: a.id, tradeName: a.tradeName } : null,
      reviewAccount: u.reviewAccount === true,
    };
  };
  const userOf = (ctx) => {
    const u = store.user(ctx.params.id);
    if (!u) throw fail(404, MSG_NO_USER);
    return u;
  };

  r.route('GET', '/user/admin', (ctx) => {
    admin(ctx);
    const search = norm(ctx.query.search);
    const digits = String(ctx.query.search || '').replace(/\D/g, '');
    const limit = Math.max(1, Math.min(200, Number.parseInt(String(ctx.query.limit || '50'), 10) || 50));
    const rows = [...store.users.values()].filter((u) => {
      if (!search) return true;
      const text = norm(`${u.nickname} ${u.name} @${u.username} ${u.email}`);
      return text.includes(search) || (digits.length >= 4 && String(u.phone || '').replace(/\D/g, '').includes(digits));
    });
    return { rows: rows.slice(0, limit).map(userRow) };
  });

  r.route('PUT', '/user/admin/:id/permission', (ctx) => {
    admin(ctx);
    const u = userOf(ctx);
    const level = numberOf(body(ctx).permission);
    if (typeof body(ctx).permission !== 'number' || !LEVELS.includes(level)) throw fail(400, MSG_LEVEL);
    u.permission = level;
    // A blocked account leaves every device.
    if (level === PERMISSION.BLOCKED) {
      for (const [token, id] of store.sessions) if (id === String(u.id)) store.sessions.delete(token);
    }
    return userRow(u);
  });

  r.route('PUT', '/user/admin/:id/agency', (ctx) => {
    admin(ctx);
    const u = userOf(ctx);
    const wanted = body(ctx).AgencyId;
    if (!('AgencyId' in body(ctx))) throw fail(400, MSG_NO_AGENCY);
    const target = wanted === null ? null : agencies().agencies.get(String(wanted));
    if (wanted !== null && !target) throw fail(404, MSG_NO_AGENCY);
    for (const a of agencies().agencies.values()) a.streamers = a.streamers.filter((id) => id !== String(u.id));
    if (target) target.streamers.push(String(u.id));
    return userRow(u);
  });

  r.route('PUT', '/user/admin/:id/review', (ctx) => {
    admin(ctx);
    const u = userOf(ctx);
    const flag = body(ctx).reviewAccount;
    if (typeof flag !== 'boolean') throw fail(400, MSG_REVIEW);
    u.reviewAccount = flag;
    return userRow(u);
  });

  // ---- reports -------------------------------------------------------------
  const reportRows = () => {
    const s = A();
    // Reports filed through POST /report get their id and status here.
    for (const rep of store.social.reports()) {
      if (!rep.id) rep.id = `r${s.nextReport++}`;
      if (!rep.status) rep.status = 'OPEN';
    }
    return store.social.reports();
  };
  const someone = (id) => {
    const u = id === null || id === undefined ? null : store.user(id);
    return u ? { id: String(u.id), username: u.username, nickname: u.nickname } : null;
  };
  r.route('GET', '/report/admin', async (ctx) => {
    admin(ctx);
    const status = String(ctx.query.status || 'OPEN');
    await listDelay(status);
    const reports = reportRows()
      .filter((rep) => rep.status === status)
      .map((rep) => ({
        id: rep.id, reason: rep.reason, createdAt: rep.at, target: someone(rep.UserId), reporter: someone(rep.reporterId),
        LiveId: rep.LiveId ?? null, VideoId: rep.VideoId ?? null, message: rep.message ?? null, details: rep.details ?? null,
        status: rep.status,
      }));
    return { reports };
  });
  r.route('PUT', '/report/admin/:id', (ctx) => {
    admin(ctx);
    const rep = reportRows().find((x) => x.id === String(ctx.params.id));
    if (!rep) throw fail(404, MSG_NO_REPORT);
    const status = body(ctx).status;
    if (!['RESOLVED', 'DISMISSED', 'OPEN'].includes(status)) throw fail(400, MSG_REPORT_STATUS);
    rep.status = status;
    return { ok: true };
  });

  // ---- withdrawals ---------------------------------------------------------
  const W = () => store.walletState();
  const withdrawalOf = (ctx) => {
    const w = W().withdrawals.find((x) => x.id === String(ctx.params.id));
    if (!w) throw fail(404, MSG_NO_WITHDRAWAL);
    return w;
  };
  const shown = ({ key: _k, ...rest }) => rest;
  r.route('GET', '/wallet/admin/withdrawals', async (ctx) => {
    admin(ctx);
    const status = String(ctx.query.status || 'PENDING');
    await listDelay(status);
    const limit = Math.max(1, Math.min(500, Number.parseInt(String(ctx.query.limit || '100'), 10) || 100));
    const rows = W().withdrawals.filter((w) => w.status === status).reverse().slice(0, limit).map(shown);
    return { rows };
  });
  r.route('PUT', '/wallet/admin/withdrawal/:id/authorize', (ctx) => {
    admin(ctx);
    const w = withdrawalOf(ctx);
    // Checked on arrival: a second authorisation of one request pays nothing.
    if (w.status !== 'PENDING') throw fail(409, MSG_NOT_PENDING);
    w.status = store.settings.adminAuthorize === 'PAID' ? 'PAID' : 'SENDING';
    w.authorizedAt = new Date().toISOString();
    return shown(w);
  });
  r.route('PUT', '/wallet/admin/withdrawal/:id', (ctx) => {
    admin(ctx);
    const w = withdrawalOf(ctx);
    const b = body(ctx);
    if (!['PAID', 'REJECTED'].includes(b.status)) throw fail(400, MSG_WITHDRAWAL_STATUS);
    if (w.status !== 'PENDING') throw fail(409, MSG_NOT_PENDING);
    w.status = b.status;
    w.note = typeof b.note === 'string' && b.note ? b.note : null;
    return shown(w);
  });

  // ---- agencies ------------------------------------------------------------
  r.route('PUT', '/agency/:id/active', (ctx) => {
    admin(ctx);
    const a = agencies().agencies.get(String(ctx.params.id));
    if (!a) throw fail(404, MSG_NO_AGENCY);
    const on = body(ctx).isActive;
    if (typeof on !== 'boolean') throw fail(400, MSG_ACTIVE);
    if (a.status !== 'APPROVED') throw fail(400, MSG_NOT_APPROVED);
    a.isActive = on;
    return { ok: true, isActive: on };
  });

  // ---- catalogue -----------------------------------------------------------
  // A money key takes integer centavos or null; other keys come as text.
  const integerOrNull = (v, key) => {
    if (v === null || v === undefined) return null;
    const n = numberOf(v);
    if (n === null || !Number.isInteger(n)) throw fail(400, `${MSG_AMOUNT} (${key})`);
    return n;
  };
  const textOf = (v) => (v === null || v === undefined ? '' : String(v));
  const sortOf = (v) => numberOf(v) ?? 0;
  const catalogue = (path, rows, apply, create) => {
    const sorted = () => [...rows()].sort((a, b) => sortOf(a.sort) - sortOf(b.sort));
    const entry = (ctx) => {
      const e = rows().find((x) => String(x.id) === String(ctx.params.id));
      if (!e) throw fail(404, MSG_NO_ENTRY);
      return e;
    };
    r.route('GET', path, (ctx) => {
      admin(ctx);
      return sorted();
    });
    r.route('POST', path, (ctx) => {
      admin(ctx);
      const e = create();
      apply(e, body(ctx));
      if (!e.name) throw fail(400, MSG_NAME);
      rows().push(e);
      return e;
    });
    // Only the keys a body carries change.
    r.route('PUT', `${path}/:id`, (ctx) => {
      admin(ctx);
      const e = entry(ctx);
      const b = body(ctx);
      const next = { ...e };
      apply(next, b);
      if ('isActive' in b) {
        if (typeof b.isActive !== 'boolean') throw fail(400, MSG_ACTIVE);
        next.isActive = b.isActive;
      }
      if ('name' in b && !next.name) throw fail(400, MSG_NAME);
      Object.assign(e, next);
      return e;
    });
  };

  catalogue(
    '/wallet/admin/packages',
    () => W().packages,
    (e, b) => {
      for (const k of ['name', 'googleProductId', 'appleProductId']) if (k in b) e[k] = textOf(b[k]).trim() || (k === 'name' ? '' : null);
      if ('sort' in b) e.sort = sortOf(b.sort);
      if ('priceCentavos' in b) e.priceCentavos = integerOrNull(b.priceCentavos, 'priceCentavos');
      if ('creditCentavos' in b) {
        e.creditCentavos = integerOrNull(b.creditCentavos, 'creditCentavos');
        e.coins = e.creditCentavos === null ? 0 : Math.round(e.creditCentavos / W().coinPriceCentavos);
      }
    },
    () => ({ id: W().nextId++, name: '', coins: 0, creditCentavos: null, priceCentavos: null, siteMethods: ['PIX', 'CARD'],
      googleProductId: null, appleProductId: null, sort: 0, isActive: true }),
  );

  const gifts = () => {
    const s = A();
    if (!s.gifts) {
      s.gifts = giftList(store, 0).filter((g) => !g.member).map((g, i) => ({
        id: g.id, name: g.name, coins: g.coins, imageUrl: g.imageUrl || null, animationUrl: g.animationUrl || null, sort: i + 1, isActive: true,
      }));
    }
    return s.gifts;
  };
  catalogue(
    '/wallet/admin/gifts',
    gifts,
    (e, b) => {
      for (const k of ['name', 'imageUrl', 'animationUrl']) if (k in b) e[k] = textOf(b[k]).trim() || (k === 'name' ? '' : null);
      if ('coins' in b) e.coins = numberOf(b.coins) ?? 0;
      if ('sort' in b) e.sort = sortOf(b.sort);
    },
    () => ({ id: A().nextGift++, name: '', coins: 0, imageUrl: null, animationUrl: null, sort: 0, isActive: true }),
  );
};

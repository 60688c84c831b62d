'use strict';
// Agencies: registrations by CNPJ with their documents and selfie, the
// administrators' review, the agency's team, streamers and invites, a
// streamer's own agency, and the administrators' wallet adjustments.
// Every mutation checks the caller's rights and answers the whole record;
// each user a change concerns gets `agency:changed` on the realtime channel.
//
// Test settings (POST /__test/set):
//   cnpjUnavailable: true makes the CNPJ lookup answer 503

const crypto = require('node:crypto');
const { fail, requireUser, bytes } = require('../http');
const { encodeRgb } = require('../png');

const MAX_DOC = 12 * 1024 * 1024;
const KINDS = ['contract', 'cnpjCard', 'selfie'];
const FLAGS = ['canFinance', 'canWithdraw', 'canStreamers'];
const MSG_NO_AGENCY = 'Agência não encontrada.';
const MSG_NO_RIGHT = 'Você não tem acesso a esta agência.';
const MSG_ADMIN = 'Acesso restrito a administradores.';
const MSG_NO_USER = 'Não encontramos essa conta.';

// The registry as the lookup sees it; 27865757000102 has no registration yet.
const COMPANIES = {
  11222333000181: {
    active: true, corporateName: 'Estrela Produções Artísticas Ltda', tradeName: 'Agência Estrela',
    email: 'contato@estrela.test', phone: '(11) 3333-4444', registrationStatus: 'ATIVA', openedAt: '2015-03-10',
    legalNature: 'Sociedade Empresária Limitada', mainActivity: 'Agenciamento de profissionais para atividades artísticas',
    companySize: 'ME', street: 'Rua das Flores', number: '120', complement: 'Sala 4', district: 'Centro',
    city: 'São Paulo', state: 'SP', zipCode: '01010000',
    partners: [{ name: 'Luna Martins', role: 'Sócia-Administradora' }, { name: 'Pedro Alves', role: '' }],
  },
  45987654000110: {
    active: true, corporateName: 'Nova Onda Entretenimento Ltda', tradeName: 'Nova Onda',
    email: 'oi@novaonda.test', phone: '(21) 2222-1111', registrationStatus: 'ATIVA', openedAt: '2019-08-01',
    legalNature: 'Sociedade Empresária Limitada', mainActivity: 'Produção de eventos', companySize: 'EPP',
    street: 'Avenida Atlântica', number: '900', complement: '', district: 'Copacabana', city: 'Rio de Janeiro',
    state: 'RJ', zipCode: '22021000', partners: [{ name: 'Ana Souza', role: 'Administradora' }],
  },
  27865757000102: {
    active: true, corporateName: 'Sol Nascente Produções Ltda', tradeName: 'Sol Nascente', email: 'contato@solnascente.test',
    phone: '(31) 3555-0101', registrationStatus: 'ATIVA', openedAt: '2021-06-15', legalNature: 'Sociedade Empresária Limitada',
    mainActivity: 'Agenciamento de profissionais para atividades artísticas', companySize: 'ME', street: 'Rua da Bahia',
    number: '1500', complement: 'Conjunto 2', district: 'Lourdes', city: 'Belo Horizonte', state: 'MG', zipCode: '30160011',
    partners: [{ name: 'Ana Souza', role: 'Sócia-Administradora' }],
  },
  33444555000166: {
    active: false, corporateName: 'Antiga Produções Eireli', tradeName: '', email: '', phone: '',
    registrationStatus: 'BAIXADA', openedAt: '2001-01-20', legalNature: 'Eireli', mainActivity: 'Produção musical',
    companySize: 'ME', street: 'Rua Velha', number: '1', complement: '', district: 'Centro', city: 'Curitiba',
    state: 'PR', zipCode: '80010000', partners: [{ name: 'Jorge Lima', role: 'Titular' }],
  },
};

const REGISTRY_KEYS = ['corporateName', 'registrationStatus', 'openedAt', 'legalNature', 'mainActivity', 'companySize',
  'street', 'number', 'complement', 'district', 'city', 'state', 'zipCode', 'partners'];
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const digits = (s) => String(s === undefined || s === null ? '' : s).replace(/\D/g, '');
const norm = (s) => String(s || '').normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();
const now = () => new Date().toISOString();

function demoPicture(seed) {
  const [r, g, b] = [[240, 120, 60], [80, 160, 230], [120, 200, 120]][seed % 3];
  return encodeRgb(240, 320, (x, y) => ((x >> 4) + (y >> 4)) % 2 ? [r, g, b] : [255 - r / 2, 255 - g / 2, 255 - b / 2]);
}
const DEMO_PDF = Buffer.from('%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n');

function freshState() {
  const s = { next: 20, agencies: new Map(), files: new Map() };
  const file = (buf, type) => {
    const token = crypto.randomBytes(12).toString('hex');
    s.files.set(token, { buf, type });
    return token;
  };
  const docs = (seed) => ({ contract: file(DEMO_PDF, 'application/pdf'), cnpjCard: file(demoPicture(seed), 'image/png'), selfie: file(demoPicture(seed + 1), 'image/png') });
  const base = (id, cnpj, ownerId, extra) => ({
    id: String(id), cnpj, ...Object.fromEntries(REGISTRY_KEYS.map((k) => [k, (COMPANIES[cnpj] || {})[k] ?? ''])),
    tradeName: '', email: '', phone: '', status: 'DRAFT', rejectReason: '', submittedAt: null, isActive: false,
    files: {}, selfieLive: false, selfieAt: null, ownerId: String(ownerId), custom: { agencyPercent: null, streamerPercent: null },
    members: [{ id: `m${id}o`, role: 'OWNER', userId: String(ownerId), canFinance: true, canWithdraw: true, canStreamers: true }],
    streamers: [], invites: [], ...extra,
  });
  s.agencies.set('7', base(7, '11222333000181', 3, {
    tradeName: 'Agência Estrela', email: 'contato@estrela.test', phone: '(11) 3333-4444', status: 'APPROVED',
    isActive: true, submittedAt: '2026-01-05T12:00:00Z', files: docs(0), selfieAt: '2026-01-05T11:50:00Z',
    members: [
      { id: 'm7o', role: 'OWNER', userId: '3', canFinance: true, canWithdraw: true, canStreamers: true },
      { id: 'm7a', role: 'MEMBER', userId: '8', canFinance: true, canWithdraw: false, canStreamers: false },
    ],
    streamers: ['3', '4'],
    invites: [{ id: 'i71', userId: '5' }],
  }));
  s.agencies.set('8', base(8, '45987654000110', 6, {
    corporateName: 'Nova Onda Entretenimento Ltda', tradeName: 'Nova Onda', email: 'oi@novaonda.test', phone: '(21) 2222-1111',
    status: 'PENDING', submittedAt: '2026-02-10T15:30:00Z', files: docs(1), selfieAt: '2026-02-10T15:20:00Z',
  }));
  for (const [id, owner, name] of [[9, 7, 'Duda Talentos'], [10, 7, 'Duda Music']]) {
    s.agencies.set(String(id), base(id, `5566677700010${id - 9}`, owner, {
      corporateName: `${name} Ltda`, tradeName: name, status: 'PENDING', submittedAt: '2026-02-11T10:00:00Z', files: docs(id),
      selfieAt: '2026-02-11T09:00:00Z',
    }));
  }
  return s;
}

module.exports = function agencyRoutes(r, { store, realtime }) {
  const reset = store.reset.bind(store);
  store.reset = () => {
    reset();
    store.agencyState = null;
  };
  const S = () => store.agencyState || (store.agencyState = freshState());
  // The administrators' routes (routes/admin.js) switch and assign agencies.
  store.agencyRegistry = S;
  const summary = (id) => {
    const u = store.user(id);
    return u ? { id: String(u.id), nickname: u.nickname, username: u.username, pictureUrl: store.pictureUrl(u.picture) } : {};
  };
  const isAdmin = (u) => store.isAdmin(u);
  const member = (a, u) => a.members.find((m) => m.userId === String(u.id)) || null;
  const wallet = () => (store.walletState ? store.walletState() : { agencies: {}, users: {}, platformCentavos: 0 });
  const split = (a) => {
    const params = store.params || {};
    const agencyP = a.custom.agencyPercent ?? params.agencyPercent ?? 10;
    const streamerP = a.custom.streamerPercent ?? params.streamerPercent ?? 60;
    return { streamerPercent: streamerP, agencyPercent: agencyP, platformPercent: Math.round((100 - agencyP - streamerP) * 100) / 100 };
  };
  const notify = (ids) => {
    for (const id of new Set(ids.map(String))) realtime.emit('agency:changed', {}, realtime.userRoom(id));
  };
  const concerned = (a) => [...a.members.map((m) => m.userId), ...a.streamers, ...a.invites.map((i) => i.userId)];

  const record = (a) => {
    const owner = store.user(a.ownerId);
    const ownerName = norm(owner && owner.name);
    const partners = Array.isArray(a.partners) ? a.partners : [];
    return {
      ...Object.fromEntries(REGISTRY_KEYS.map((k) => [k, a[k]])),
      id: a.id, cnpj: a.cnpj, tradeName: a.tradeName, email: a.email, phone: a.phone, status: a.status,
      rejectReason: a.rejectReason, submittedAt: a.submittedAt, isActive: a.isActive,
      documents: Object.fromEntries(KINDS.map((k) => [k, !!a.files[k]])),
      selfieLive: a.selfieLive, selfieAt: a.selfieAt,
      owner: owner ? { nickname: owner.nickname, name: owner.name, username: owner.username, email: owner.email, phone: owner.phone,
        emailVerified: owner.emailVerified, pictureUrl: store.pictureUrl(owner.picture) } : null,
      ownerInCompany: partners.length === 0 || !ownerName ? null : partners.some((p) => norm(p.name) === ownerName),
      ...split(a), customSplit: a.custom.agencyPercent !== null || a.custom.streamerPercent !== null,
      ownAgencyPercent: a.custom.agencyPercent, ownStreamerPercent: a.custom.streamerPercent,
      members: a.members.map((m) => ({ id: m.id, role: m.role, user: summary(m.userId), canFinance: m.canFinance, canWithdraw: m.canWithdraw, canStreamers: m.canStreamers })),
      streamers: a.streamers.map((id) => summary(id)),
      invites: a.invites.map((i) => ({ id: i.id, user: summary(i.userId) })),
    };
  };

  // The signed-in user's agency fields of /user/me.
  store.agencyFields = (u) => {
    const mine = [...S().agencies.values()].filter((a) => member(a, u));
    const current = [...S().agencies.values()].find((a) => a.streamers.includes(String(u.id)));
    return {
      agencies: mine.map((a) => {
        const m = member(a, u);
        return { id: a.id, tradeName: a.tradeName, status: a.status, role: m.role, canFinance: m.canFinance, canWithdraw: m.canWithdraw, canStreamers: m.canStreamers };
      }),
      agencyInvites: [...S().agencies.values()].reduce((n, a) => n + a.invites.filter((i) => i.userId === String(u.id)).length, 0),
      streamerAgency: current ? { id: current.id, tradeName: current.tradeName } : null,
    };
  };
  store.pendingAgencyCount = () => [...S().agencies.values()].filter((a) => a.status === 'PENDING').length;

  const find = (ctx) => {
    const a = S().agencies.get(String(ctx.params.id));
    if (!a) throw fail(404, MSG_NO_AGENCY);
    return a;
  };
  // The agency, when the caller is an administrator or one of its members
  // holding `right` (the owner holds all).
  const access = (ctx, right = null) => {
    const user = requireUser(ctx);
    const a = find(ctx);
    if (isAdmin(user)) return { a, user };
    const m = member(a, user);
    if (!m || (right === 'owner' && m.role !== 'OWNER') || (right && right !== 'owner' && m.role !== 'OWNER' && m[right] !== true)) {
      throw fail(403, MSG_NO_RIGHT);
    }
    return { a, user };
  };
  const admin = (ctx) => {
    const user = requireUser(ctx);
    if (!isAdmin(user)) throw fail(403, MSG_ADMIN);
    return user;
  };
  const userOf = (login) => {
    const text = String(login || '').trim();
    if (!text) return null;
    if (text.startsWith('@') || !/[@\d]/.test(text)) {
      const name = text.replace(/^@/, '').toLowerCase();
      return [...store.users.values()].find((u) => u.username.toLowerCase() === name) || null;
    }
    return store.userByLogin(text);
  };
  const text = (v) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));

  r.route('GET', '/agency', (ctx) => {
    admin(ctx);
    const search = norm(ctx.query.search);
    const status = ctx.query.status ? String(ctx.query.status) : '';
    return [...S().agencies.values()]
      .filter((a) => (!status || a.status === status) && (!search || norm(`${a.tradeName} ${a.corporateName} ${a.cnpj}`).includes(search)))
      .map((a) => ({ id: a.id, tradeName: a.tradeName, cnpj: a.cnpj, streamers: a.streamers.length, status: a.status, ...split(a),
        customSplit: a.custom.agencyPercent !== null || a.custom.streamerPercent !== null, submittedAt: a.submittedAt, isActive: a.isActive }));
  });

  r.route('GET', '/agency/cnpj/:digits', (ctx) => {
    requireUser(ctx);
    if (store.settings.cnpjUnavailable) throw fail(503, 'A consulta à Receita Federal está fora do ar. Preencha os dados à mão.');
    const d = digits(ctx.params.digits);
    if (d.length !== 14) throw fail(400, 'CNPJ inválido.');
    const c = COMPANIES[d];
    if (!c) throw fail(404, 'Não achamos esse CNPJ na Receita Federal.');
    return { cnpj: d, ...c };
  });

  r.route('POST', '/agency', (ctx) => {
    const user = requireUser(ctx);
    const b = isObject(ctx.body) ? ctx.body : {};
    const cnpj = digits(b.cnpj);
    if (cnpj.length !== 14) throw fail(400, 'CNPJ inválido.');
    if ([...S().agencies.values()].some((a) => a.cnpj === cnpj)) throw fail(409, 'Este CNPJ já tem um cadastro de agência.');
    if (!text(b.tradeName).trim()) throw fail(400, 'Informe o nome fantasia.');
    const id = String(S().next++);
    const c = COMPANIES[cnpj] || {};
    const a = {
      id, cnpj, ...Object.fromEntries(REGISTRY_KEYS.map((k) => [k, c[k] ?? ''])), corporateName: text(b.corporateName) || c.corporateName || '',
      tradeName: text(b.tradeName), email: text(b.email), phone: text(b.phone), status: 'DRAFT', rejectReason: '', submittedAt: null,
      isActive: false, files: {}, selfieLive: false, selfieAt: null, ownerId: String(user.id), custom: { agencyPercent: null, streamerPercent: null },
      members: [{ id: `m${id}o`, role: 'OWNER', userId: String(user.id), canFinance: true, canWithdraw: true, canStreamers: true }],
      streamers: [], invites: [],
    };
    S().agencies.set(id, a);
    notify([user.id]);
    return record(a);
  });

  r.route('GET', '/agency/:id', (ctx) => record(access(ctx).a));

  r.route('PUT', '/agency/:id', (ctx) => {
    const { a } = access(ctx, 'owner');
    const b = isObject(ctx.body) ? ctx.body : {};
    if (!text(b.tradeName).trim()) throw fail(400, 'Informe o nome fantasia.');
    a.tradeName = text(b.tradeName);
    a.email = text(b.email);
    a.phone = text(b.phone);
    return record(a);
  });

  r.route('POST', '/agency/:id/submit', (ctx) => {
    const { a } = access(ctx, 'owner');
    if (!['DRAFT', 'REJECTED'].includes(a.status)) throw fail(409, 'Este cadastro já foi enviado.');
    if (KINDS.some((k) => !a.files[k])) throw fail(400, 'Anexe os dois documentos e a selfie antes de enviar.');
    const owner = store.user(a.ownerId);
    if (owner && owner.emailVerified === false) throw fail(400, 'Confirme o e-mail da sua conta antes de enviar o cadastro.');
    a.status = 'PENDING';
    a.submittedAt = now();
    notify([a.ownerId, ...[...store.users.values()].filter(isAdmin).map((u) => u.id)]);
    return record(a);
  });

  r.route('PUT', '/agency/:id/document/:kind', (ctx) => {
    const { a } = access(ctx, 'owner');
    const kind = String(ctx.params.kind);
    if (!KINDS.includes(kind)) throw fail(404, 'Documento desconhecido.');
    if (a.status === 'PENDING' || a.status === 'APPROVED') throw fail(409, 'O cadastro já foi enviado.');
    if (ctx.raw.length > MAX_DOC) throw fail(413, 'O arquivo passa de 12 MB. Envie um menor.');
    if (ctx.raw.length === 0) throw fail(400, 'O arquivo chegou vazio. Tente de novo.');
    const type = String(ctx.headers['content-type'] || '').split(';')[0].trim().toLowerCase();
    if (!['application/pdf', 'image/png', 'image/jpeg', 'image/webp'].includes(type)) throw fail(415, 'Envie um PDF ou uma foto.');
    const token = crypto.randomBytes(12).toString('hex');
    S().files.set(token, { buf: Buffer.from(ctx.raw), type });
    a.files[kind] = token;
    if (kind === 'selfie') {
      // Liveness is not checked by this client: every selfie counts as a plain photo.
      a.selfieLive = false;
      a.selfieAt = now();
    }
    return record(a);
  });

  r.route('GET', '/agency/:id/documents', (ctx) => {
    const { a } = access(ctx, 'owner');
    const out = {};
    for (const k of KINDS) {
      const token = a.files[k];
      if (!token) continue;
      const f = S().files.get(token);
      out[k] = { url: store.url(`/agency-file/${token}`), image: !!f && f.type.startsWith('image/') };
    }
    return out;
  });

  // The files behind the document links: the unguessable token is the right.
  r.route('GET', '/agency-file/:token', (ctx) => {
    const f = S().files.get(String(ctx.params.token));
    if (!f) throw fail(404, 'Arquivo não encontrado.');
    return bytes(200, f.buf, f.type);
  });

  const percent = (v) => {
    if (v === null || v === undefined) return null;
    if (typeof v !== 'number' || !Number.isFinite(v)) throw fail(400, 'Percentual inválido.');
    return v;
  };
  r.route('PUT', '/agency/:id/split', (ctx) => {
    admin(ctx);
    const a = find(ctx);
    const b = isObject(ctx.body) ? ctx.body : {};
    const ap = percent(b.agencyPercent);
    const sp = percent(b.streamerPercent);
    for (const v of [ap, sp]) if (v !== null && (v < 0 || v > 100)) throw fail(400, 'Use percentuais entre 0 e 100.');
    if ((ap ?? 0) + (sp ?? 0) > 100) throw fail(400, 'A soma da agência e do streamer passa de 100%.');
    a.custom = { agencyPercent: ap, streamerPercent: sp };
    return record(a);
  });

  r.route('POST', '/agency/:id/members', (ctx) => {
    const { a } = access(ctx, 'owner');
    const b = isObject(ctx.body) ? ctx.body : {};
    const u = userOf(b.login);
    if (!u) throw fail(404, MSG_NO_USER);
    if (member(a, u)) throw fail(409, 'Essa pessoa já está na equipe.');
    const m = { id: `m${a.id}-${S().next++}`, role: 'MEMBER', userId: String(u.id) };
    for (const f of FLAGS) m[f] = b[f] === true;
    a.members.push(m);
    notify([u.id]);
    return record(a);
  });

  const memberOf = (ctx, a) => {
    const m = a.members.find((x) => x.id === String(ctx.params.memberId));
    if (!m) throw fail(404, 'Essa pessoa não está na equipe.');
    if (m.role === 'OWNER') throw fail(400, 'A conta principal da agência não muda por aqui.');
    return m;
  };
  r.route('PUT', '/agency/:id/members/:memberId', (ctx) => {
    const { a } = access(ctx, 'owner');
    const m = memberOf(ctx, a);
    const b = isObject(ctx.body) ? ctx.body : {};
    for (const f of FLAGS) if (typeof b[f] === 'boolean') m[f] = b[f];
    notify([m.userId]);
    return record(a);
  });
  r.route('DELETE', '/agency/:id/members/:memberId', (ctx) => {
    const { a } = access(ctx, 'owner');
    const m = memberOf(ctx, a);
    a.members = a.members.filter((x) => x !== m);
    notify([m.userId]);
    return record(a);
  });

  r.route('POST', '/agency/:id/streamers', (ctx) => {
    const { a } = access(ctx, 'canStreamers');
    if (a.status !== 'APPROVED' || !a.isActive) throw fail(409, 'Só uma agência aprovada e ativa convida streamers.');
    const b = isObject(ctx.body) ? ctx.body : {};
    const u = userOf(b.login);
    if (!u) throw fail(404, MSG_NO_USER);
    if (a.streamers.includes(String(u.id))) throw fail(409, 'Este streamer já é da agência.');
    if (a.invites.some((i) => i.userId === String(u.id))) throw fail(409, 'Este streamer já tem um convite esperando.');
    a.invites.push({ id: `i${a.id}-${S().next++}`, userId: String(u.id) });
    notify([u.id]);
    return record(a);
  });
  r.route('DELETE', '/agency/:id/streamers/:userId', (ctx) => {
    const { a } = access(ctx, 'owner');
    const id = String(ctx.params.userId);
    if (!a.streamers.includes(id)) throw fail(404, 'Este streamer não é da agência.');
    a.streamers = a.streamers.filter((s) => s !== id);
    notify([id]);
    return record(a);
  });
  r.route('DELETE', '/agency/:id/invites/:inviteId', (ctx) => {
    const { a } = access(ctx, 'canStreamers');
    const inv = a.invites.find((i) => i.id === String(ctx.params.inviteId));
    if (!inv) throw fail(404, 'Convite não encontrado.');
    a.invites = a.invites.filter((i) => i !== inv);
    notify([inv.userId]);
    return record(a);
  });

  r.route('PUT', '/agency/:id/review', (ctx) => {
    admin(ctx);
    const a = find(ctx);
    const b = isObject(ctx.body) ? ctx.body : {};
    if (typeof b.approve !== 'boolean') throw fail(400, 'Diga se aprova ou recusa.');
    if (b.approve) {
      a.status = 'APPROVED';
      a.isActive = true;
      a.rejectReason = '';
    } else {
      const reason = text(b.reason).trim();
      if (!reason) throw fail(400, 'Informe o motivo da recusa.');
      a.status = 'REJECTED';
      a.rejectReason = reason;
    }
    notify(concerned(a));
    return record(a);
  });

  // ---- a streamer's own agency ---------------------------------------------

  const mine = (user) => {
    const id = String(user.id);
    const view = (a) => ({ id: a.id, tradeName: a.tradeName, logoUrl: null, city: a.city || null, state: a.state || null, streamerPercent: split(a).streamerPercent });
    const current = [...S().agencies.values()].find((a) => a.streamers.includes(id));
    const invites = [];
    for (const a of S().agencies.values()) {
      for (const i of a.invites) if (i.userId === id) invites.push({ id: i.id, agency: view(a), streamerPercent: split(a).streamerPercent });
    }
    return { agency: current ? view(current) : null, invites };
  };
  const inviteOf = (ctx, user) => {
    for (const a of S().agencies.values()) {
      const inv = a.invites.find((i) => i.id === String(ctx.params.inviteId) && i.userId === String(user.id));
      if (inv) return { a, inv };
    }
    throw fail(404, 'Convite não encontrado.');
  };
  r.route('GET', '/user/me/agency', (ctx) => mine(requireUser(ctx)));
  r.route('POST', '/user/me/agency/invites/:inviteId/accept', (ctx) => {
    const user = requireUser(ctx);
    const { a, inv } = inviteOf(ctx, user);
    const id = String(user.id);
    const touched = [id, ...a.members.map((m) => m.userId)];
    for (const other of S().agencies.values()) {
      if (other.streamers.includes(id)) {
        other.streamers = other.streamers.filter((s) => s !== id);
        touched.push(...other.members.map((m) => m.userId));
      }
    }
    a.invites = a.invites.filter((i) => i !== inv);
    a.streamers.push(id);
    notify(touched);
    return mine(user);
  });
  r.route('POST', '/user/me/agency/invites/:inviteId/decline', (ctx) => {
    const user = requireUser(ctx);
    const { a, inv } = inviteOf(ctx, user);
    a.invites = a.invites.filter((i) => i !== inv);
    notify([user.id, ...a.members.map((m) => m.userId)]);
    return mine(user);
  });
  r.route('DELETE', '/user/me/agency', (ctx) => {
    const user = requireUser(ctx);
    const id = String(user.id);
    const a = [...S().agencies.values()].find((x) => x.streamers.includes(id));
    if (!a) throw fail(404, 'Você não faz parte de uma agência.');
    a.streamers = a.streamers.filter((s) => s !== id);
    notify([id, ...a.members.map((m) => m.userId)]);
    return mine(user);
  });

  // ---- administrators' adjustments -----------------------------------------

  const target = (src) => {
    const w = wallet();
    if (src.AgencyId !== undefined && src.AgencyId !== null && src.AgencyId !== '') {
      const id = String(src.AgencyId);
      const a = S().agencies.get(id);
      if (!a) throw fail(404, MSG_NO_AGENCY);
      if (!w.agencies[id]) w.agencies[id] = { tradeName: a.tradeName, earningCentavos: 0, members: a.members.map((m) => m.userId) };
      return w.agencies[id];
    }
    const u = store.user(src.UserId);
    if (!u) throw fail(404, MSG_NO_USER);
    return store.coinAccount ? store.coinAccount(u) : { coins: 0, earningCentavos: 0 };
  };
  r.route('GET', '/wallet/admin/balance', (ctx) => {
    admin(ctx);
    const t = target(ctx.query || {});
    return { earningCentavos: t.earningCentavos || 0, coins: t.coins };
  });
  r.route('POST', '/wallet/admin/adjustment', (ctx) => {
    admin(ctx);
    const b = isObject(ctx.body) ? ctx.body : {};
    const t = target(b);
    const amount = b.amountCentavos;
    if (!Number.isInteger(amount) || amount === 0) throw fail(400, 'Informe o valor.');
    const reason = text(b.reason).trim();
    if (reason.length < 3) throw fail(400, 'Informe o motivo do ajuste.');
    if ((t.earningCentavos || 0) + amount < 0) throw fail(400, 'Os ganhos não ficam negativos.');
    t.earningCentavos = (t.earningCentavos || 0) + amount;
    const w = wallet();
    if (typeof w.platformCentavos === 'number') w.platformCentavos -= amount;
    return { earningCentavos: t.earningCentavos };
  });
  r.route('POST', '/wallet/admin/courtesy', (ctx) => {
    admin(ctx);
    const b = isObject(ctx.body) ? ctx.body : {};
    const u = store.user(b.UserId);
    if (!u) throw fail(404, MSG_NO_USER);
    if (!Number.isInteger(b.coins) || b.coins < 1) throw fail(400, 'Informe a quantidade de moedas.');
    const acc = target({ UserId: u.id });
    acc.coins = (acc.coins || 0) + b.coins;
    return { coins: acc.coins };
  });
};

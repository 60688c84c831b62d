'use strict';
// Platform parameters (administrators only): the record with its write-only
// secrets and the read-only keys the service adds, partial updates, the Efí
// certificate upload, the providers' tests and activations, the change log
// and the log of invisible entries. The wallet reads its prices and limits
// from this record (store.platformParams), so a saved change reaches it.
//
// Test settings (POST /__test/set):
//   params: { google: bool, apple: bool (store readiness, default true/false),
//             googleRtdnUrl, appleNotificationUrl (null: absent) }
//   paramsReply: any JSON, answered by GET /param as it stands
//   paramLogReply / ghostLogReply: any JSON, answered by the two logs

const { fail, requireUser } = require('../http');

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const MSG_ADMIN = 'Só administradores podem fazer isso.';

const NUMBERS = [
  'streamerPercent', 'agencyPercent', 'siteDiscountPercent', 'googleFeePercent', 'appleFeePercent', 'minAge',
  'mailPort', 'mailImapPort', 'announceGiftCoins', 'gifterLevelTopCoins', 'entryNoticeLevel', 'memberTopPoints',
  'memberTaskPoints', 'memberEntryLevel', 'memberIdleDays', 'memberDecayPercent', 'battleSeconds',
  'battleAfterSeconds', 'siteMinCoins', 'siteMaxCoins', 'guestSharePercent', 'convertBonusPercent', 'awayMinutes',
];
const MONEY = ['coinPriceCentavos', 'minWithdrawalCentavos', 'withdrawalDailyStreamerCentavos',
  'withdrawalDailyAgencyCentavos', 'efiBoletoMinCentavos'];
const TEXTS = ['mailSmtp', 'mailFrom', 'mailImap', 'whatsappPhoneNumberId', 'whatsappCodeTemplate', 'instagramUserId',
  'instagramUsername', 'supportEmail', 'efiClientId', 'efiPixKey', 'efiAccountId', 'stripePublishableKey',
  'cfRealtimeAppId', 'cfTurnKeyId'];
const SECRETS = ['mailPassword', 'whatsappToken', 'instagramToken', 'metaAppSecret', 'instagramAppSecret',
  'efiClientSecret', 'stripeSecretKey', 'cfRealtimeAppToken', 'cfTurnKeyToken', 'deeparKeyAndroid', 'deeparKeyIos',
  'deeparKeyMacos', 'deeparKeyWeb'];
const SWITCHES = ['sitePurchaseAndroid', 'sitePurchaseIos', 'sitePurchaseMacos', 'sitePurchaseWindows',
  'sitePurchaseWeb', 'efiSandbox', 'efiBoleto', 'beautyGpupixel'];
const WHOLE = ['liveVideoKbps', 'liveHalfKbps', 'liveQuadKbps', 'liveSmallKbps', 'liveAudioKbps', 'liveVideoGuests',
  'liveTalkSeats', 'videoMaxSeconds', 'videoMaxMb', 'videoPerDay', 'videoLiveEvery'];
const VIDEO = ['videoMaxSeconds', 'videoMaxMb', 'videoPerDay', 'videoLiveEvery'];
// Ranges the labels promise; everything else is taken as sent.
const RANGES = {
  awayMinutes: [1, 60, 'O volta logo vai de 1 a 60 minutos.'],
  liveTalkSeats: [4, 12, 'A conversa tem de 4 a 12 vagas.'],
};

// The wallet's figures are the defaults here, so both read one record.
const DEFAULTS = () => ({
  streamerPercent: 70, agencyPercent: 10, guestSharePercent: 50, minAge: 18, announceGiftCoins: 10000,
  gifterLevelTopCoins: 28571430, entryNoticeLevel: 10, memberTopPoints: 5000000, memberTaskPoints: 10,
  memberEntryLevel: 5, memberIdleDays: 7, memberDecayPercent: 2, battleSeconds: 300, battleAfterSeconds: 30,
  awayMinutes: 5,
  coinPriceCentavos: 7, convertBonusPercent: 10, minWithdrawalCentavos: 5000,
  withdrawalDailyStreamerCentavos: 100000, withdrawalDailyAgencyCentavos: 500000,
  sitePurchaseAndroid: false, sitePurchaseIos: false, sitePurchaseMacos: true, sitePurchaseWindows: false,
  sitePurchaseWeb: false, googleFeePercent: 15, appleFeePercent: 15, siteDiscountPercent: 10, siteMinCoins: 50,
  siteMaxCoins: 100000, efiBoleto: true, efiBoletoMinCentavos: 500, efiClientId: 'Client_Id_tamvo',
  efiPixKey: 'pix@tamvo.test', efiAccountId: '', efiSandbox: true, stripePublishableKey: '',
  mailSmtp: 'smtp.tamvo.test', mailPort: 587, mailFrom: 'naoresponda@tamvo.test', mailImap: '', mailImapPort: 993,
  whatsappPhoneNumberId: '', whatsappCodeTemplate: 'codigo_recuperacao', instagramUsername: 'tamvo.app',
  instagramUserId: '', supportEmail: 'suporte@tamvo.test',
  cfRealtimeAppId: '', cfTurnKeyId: '', liveVideoKbps: 800, liveHalfKbps: 500, liveQuadKbps: 300, liveSmallKbps: 120,
  liveAudioKbps: 32, liveVideoGuests: 8, liveTalkSeats: 8, beautyGpupixel: false,
  videoMaxSeconds: 60, videoMaxMb: 100, videoPerDay: 5, videoLiveEvery: 4,
});

const minutesAgo = (m) => new Date(Date.now() - m * 60000).toISOString();

function demoLog() {
  return [
    { user: { nickname: 'Equipe Tamvo', username: 'admin' }, at: minutesAgo(90), fields: ['coinPriceCentavos', 'minAge'] },
    { user: null, at: minutesAgo(60 * 26), fields: ['efiWebhook'] },
    { user: { nickname: 'Equipe Tamvo', username: 'admin' }, at: minutesAgo(60 * 50), fields: ['liveVideoKbps', 'cfTurnKeyToken'] },
  ];
}

function demoGhosts() {
  return [
    { action: 'RECORD_START', streamer: { username: 'luna' }, user: { nickname: 'Equipe Tamvo', username: 'admin' }, at: minutesAgo(12) },
    { action: 'RECORD_STOP', streamer: { username: 'luna' }, user: { nickname: 'Equipe Tamvo', username: 'admin' }, at: minutesAgo(20) },
    { action: 'GHOST', streamer: { username: 'caio' }, user: { nickname: 'Equipe Tamvo', username: 'admin' }, at: minutesAgo(95) },
    { action: 'GHOST', streamer: null, user: null, at: minutesAgo(60 * 30) },
  ];
}

// Two values are the same when both are numbers of equal value (a client may
// write 70 for 70.0), or when their JSON is.
const same = (a, b) =>
  typeof a === 'number' && typeof b === 'number' ? a === b : JSON.stringify(a) === JSON.stringify(b);

module.exports = function paramRoutes(r, { store }) {
  const reset = store.reset.bind(store);
  store.reset = () => {
    reset();
    store.paramState = null;
  };
  const S = () => {
    if (!store.paramState) {
      store.paramState = {
        values: DEFAULTS(),
        secrets: { efiClientSecret: 'demo-efi-secret', mailPassword: 'demo-mail-password' },
        certificate: null,
        efiWebhook: false,
        stripeWebhook: false,
        log: demoLog(),
      };
    }
    return store.paramState;
  };
  // What the wallet reads: the stored values (secrets never).
  store.platformParams = () => ({ ...S().values });

  const cfg = () => ({ google: true, apple: false,
    googleRtdnUrl: 'https://api.tamvo.test/store/google/rtdn',
    appleNotificationUrl: 'https://api.tamvo.test/store/apple/notifications',
    ...(isObject(store.settings.params) ? store.settings.params : {}) });
  const requireAdmin = (ctx) => {
    const u = requireUser(ctx);
    if (!store.isAdmin(u)) throw fail(403, MSG_ADMIN);
    return u;
  };
  const given = (name) =>
    Object.prototype.hasOwnProperty.call(store.settings, name) ? { value: store.settings[name] } : null;
  const filled = (v) => typeof v === 'string' && v.trim() !== '';

  const efiReady = () => {
    const s = S();
    return filled(s.values.efiClientId) && filled(s.secrets.efiClientSecret) && filled(s.values.efiPixKey) && !!s.certificate;
  };
  const stripeReady = () => filled(S().values.stripePublishableKey) && filled(S().secrets.stripeSecretKey);
  const ready = () => {
    const s = S();
    return {
      cloudflare: filled(s.values.cfRealtimeAppId) && filled(s.secrets.cfRealtimeAppToken),
      turn: filled(s.values.cfTurnKeyId) && filled(s.secrets.cfTurnKeyToken),
      deepar: ['deeparKeyAndroid', 'deeparKeyIos', 'deeparKeyMacos', 'deeparKeyWeb'].some((k) => filled(s.secrets[k])),
      google: cfg().google === true,
      apple: cfg().apple === true,
    };
  };

  const record = () => {
    const s = S();
    const out = { ...s.values };
    for (const k of SECRETS) out[`${k}Set`] = filled(s.secrets[k]);
    out.efiCertificateSet = !!s.certificate;
    if (s.certificate) out.efiCertificateName = s.certificate.name;
    out.efiReady = efiReady();
    out.stripeReady = stripeReady();
    out.stripeWebhookSet = s.stripeWebhook;
    out.inboxWebhook = { url: 'https://api.tamvo.test/inbox/meta/webhook', verifyToken: 'tamvo-verify-7f3a91' };
    out.ready = ready();
    const c = cfg();
    if (c.googleRtdnUrl) out.googleRtdnUrl = c.googleRtdnUrl;
    if (c.appleNotificationUrl) out.appleNotificationUrl = c.appleNotificationUrl;
    return out;
  };

  const logChange = (user, fields) => {
    if (fields.length === 0) return;
    S().log.unshift({ user: user ? { nickname: user.nickname, username: user.username } : null, at: new Date().toISOString(), fields });
  };

  // One key of a PUT body: refused as a whole when any key is wrong.
  const check = (k, v) => {
    const known = NUMBERS.includes(k) || MONEY.includes(k) || TEXTS.includes(k) || SECRETS.includes(k) ||
      SWITCHES.includes(k) || WHOLE.includes(k);
    if (!known) throw fail(400, `Parâmetro desconhecido ou só de leitura: ${k}`);
    if (v === null) return;
    if (VIDEO.includes(k) && (!Number.isInteger(v) || v < 0)) throw fail(400, 'Use números inteiros.');
    if (NUMBERS.includes(k) && (typeof v !== 'number' || !Number.isFinite(v))) throw fail(400, `Número inválido: ${k}`);
    if ((MONEY.includes(k) || WHOLE.includes(k)) && (!Number.isInteger(v) || v < 0)) {
      throw fail(400, `Use um número inteiro: ${k}`);
    }
    if ((TEXTS.includes(k) || SECRETS.includes(k)) && typeof v !== 'string') throw fail(400, `Texto inválido: ${k}`);
    if (SWITCHES.includes(k) && typeof v !== 'boolean') throw fail(400, `Use verdadeiro ou falso: ${k}`);
    const range = RANGES[k];
    if (range && (v < range[0] || v > range[1])) throw fail(400, range[2]);
  };

  r.route('GET', '/param', (ctx) => {
    requireAdmin(ctx);
    const g = given('paramsReply');
    return g ? g.value : record();
  });

  r.route('PUT', '/param', (ctx) => {
    const user = requireAdmin(ctx);
    if (!isObject(ctx.body)) throw fail(400, 'Envie um objeto JSON.');
    const entries = Object.entries(ctx.body);
    for (const [k, v] of entries) check(k, v);
    const s = S();
    const changed = [];
    for (const [k, v] of entries) {
      const secret = SECRETS.includes(k);
      const bag = secret ? s.secrets : s.values;
      // A secret written again counts as a change: its old value is not compared.
      const before = bag[k];
      if (v === null) delete bag[k];
      else bag[k] = v;
      if (secret ? v !== null || before !== undefined : !same(before === undefined ? null : before, v)) changed.push(k);
    }
    logChange(user, changed);
    return record();
  });

  r.route('GET', '/param/log', (ctx) => {
    requireAdmin(ctx);
    const g = given('paramLogReply');
    return g ? g.value : S().log;
  });
  r.route('GET', '/live/admin/log', (ctx) => {
    requireAdmin(ctx);
    const g = given('ghostLogReply');
    return g ? g.value : demoGhosts();
  });

  // The certificate: its name as sent and the file in standard Base64.
  const MAX_CERTIFICATE = 1048576;
  r.route('POST', '/param/efi/certificate', (ctx) => {
    const user = requireAdmin(ctx);
    const b = isObject(ctx.body) ? ctx.body : {};
    if (!filled(b.name)) throw fail(400, 'Informe o nome do arquivo.');
    const file = b.file;
    if (typeof file !== 'string' || file.length === 0 || file.length % 4 !== 0 || !/^[A-Za-z0-9+/]*={0,2}$/.test(file)) {
      throw fail(400, 'O arquivo não veio em Base64.');
    }
    const bytes = Buffer.from(file, 'base64');
    if (bytes.length > MAX_CERTIFICATE) throw fail(400, 'O certificado passa de 1 MB.');
    S().certificate = { name: b.name, size: bytes.length };
    logChange(user, ['efiCertificate']);
    return {
      efiCertificateSet: true,
      efiCertificateName: b.name,
      efiReady: efiReady(),
      $success: { msg: 'Certificado enviado' },
    };
  });

  const done = (msg) => ({ $success: { msg } });
  r.route('POST', '/param/efi/test', (ctx) => {
    requireAdmin(ctx);
    if (!efiReady()) throw fail(400, 'Preencha o Client ID, o Client Secret e a chave Pix e envie o certificado.');
    return done(S().values.efiSandbox === true ? 'Efí conectado (homologação).' : 'Efí conectado.');
  });
  r.route('POST', '/param/efi/webhook', (ctx) => {
    const user = requireAdmin(ctx);
    if (!efiReady()) throw fail(400, 'Conclua a configuração do Efí antes de ativar o aviso do Pix.');
    S().efiWebhook = true;
    logChange(user, ['efiWebhook']);
    return done('Aviso do Pix ativado no Efí.');
  });
  r.route('POST', '/param/stripe/test', (ctx) => {
    requireAdmin(ctx);
    const secret = S().secrets.stripeSecretKey;
    if (!stripeReady()) throw fail(400, 'Preencha e salve as duas chaves do Stripe.');
    if (!/^(sk|rk)_(test|live)_/.test(secret)) throw fail(400, 'O Stripe não aceitou a chave secreta.');
    return done(secret.includes('_test_') ? 'Stripe conectado (chaves de teste).' : 'Stripe conectado.');
  });
  r.route('POST', '/param/stripe/activate', (ctx) => {
    const user = requireAdmin(ctx);
    if (!stripeReady()) throw fail(400, 'Preencha e salve as duas chaves do Stripe.');
    S().stripeWebhook = true;
    logChange(user, ['stripeWebhook']);
    return done('Avisos de pagamento ativados no Stripe.');
  });
  r.route('POST', '/inbox/email/test', (ctx) => {
    requireAdmin(ctx);
    if (!filled(S().values.mailImap)) throw fail(400, 'Preencha e salve o servidor IMAP.');
    if (!filled(S().secrets.mailPassword)) throw fail(400, 'Preencha e salve a senha do e-mail.');
    return done('Caixa de entrada lida: 3 e-mails novos.');
  });
  r.route('POST', '/param/cloudflare/test', (ctx) => {
    requireAdmin(ctx);
    const rd = ready();
    if (!rd.cloudflare) throw fail(400, 'Falta o App ID e o token do SFU.');
    return done(rd.turn ? 'Cloudflare conectada: SFU e TURN.' : 'Cloudflare conectada: SFU (sem TURN).');
  });
  r.route('POST', '/param/google/test', (ctx) => {
    requireAdmin(ctx);
    if (!ready().google) throw fail(400, 'Falta a conta de serviço da Google no servidor.');
    return done('Google Play conectada.');
  });
  r.route('POST', '/param/apple/test', (ctx) => {
    requireAdmin(ctx);
    if (!ready().apple) throw fail(400, 'Falta a chave da Apple no servidor.');
    return done('App Store conectada.');
  });
};

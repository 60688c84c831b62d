'use strict';
// Wallet and payments: the coin offer, site and checkout purchases with their
// poll, saved cards, CEP, the card page and its token, the checkout page, the
// boleto PDF, the wallet with conversion, purchases, statements, the public
// parameters and withdrawals, and the store purchase's crediting.
//
// Test settings (POST /__test/set):
//   wallet: { site: {macos: bool, ...}, walletPurchase, storePurchase,
//             discount, custom (object or false), cardSetup (bool),
//             shortPoll (poll replies drop the codes), boletoPix (bool) }
//   walletReplies: { '/wallet/packages': any JSON, ... } answers as given
//   cardPage: 'ok' | 'null' | 'text' | 'array' | 'hang' | 'none' | 'never' |
//             'away' | 'moved'
//   cardTokenRefused: the token request answers unauthorized_request
// Control: POST /__test/wallet/settle {id, status}; POST /__test/wallet/set
// {userId, coins, earningCentavos}. The environment variable
// TAMVO_AUTOPAY_PIX_SECONDS pays pending Pix purchases after that delay.

const crypto = require('node:crypto');
const { bytes, fail, requireUser } = require('../http');
const { cardPage, checkoutPage, boletoPdf } = require('../wallet/pages');
const { tokenReply, digits } = require('../wallet/cards');

const MSG_PACKAGE = 'Este pacote não está disponível agora.';
const MSG_METHOD = 'Forma de pagamento inválida.';
const MSG_COINS = 'Escolha uma quantidade de moedas válida.';
const MSG_PAYER = 'Informe o nome e o CPF de quem vai pagar.';
const MSG_CARD = 'Cartão não encontrado.';
const MSG_TOKEN = 'O cartão expirou. Digite os dados de novo.';
const MSG_NOT_FOUND = 'Compra não encontrada.';
const MSG_CEP = 'CEP não encontrado.';
const MSG_MIN = 'O valor mínimo do saque é R$ 50,00.';
const MSG_BALANCE = 'Saldo insuficiente para esse saque.';
const MSG_DAILY = 'Esse valor passa do limite diário de saque.';
const MSG_VERIFY = 'Confirme seu e-mail para sacar.';
const MSG_NO_RIGHT = 'Você não pode sacar estes ganhos.';
const MSG_PIX_KEY = 'Informe a chave Pix, o titular e o documento.';
const MSG_CONVERT = 'Você não tem ganhos para trocar.';
const MSG_APPLE = 'Compra da loja não reconhecida.';

const PARAMS = { minWithdrawalCentavos: 5000, withdrawalDailyStreamerCentavos: 100000, withdrawalDailyAgencyCentavos: 500000 };
const PACKAGES = [
  { id: 1, name: 'Punhado', coins: 70, priceCentavos: 499, siteMethods: ['PIX', 'CARD'], googleProductId: 'coins_70' },
  { id: 2, name: 'Saquinho', coins: 350, priceCentavos: 2490, siteMethods: ['BOLETO', 'PIX', 'CARD'], googleProductId: 'coins_350' },
  { id: 3, name: 'Baú', coins: 1400, priceCentavos: 9990, siteMethods: ['PIX', 'CARD', 'BOLETO'], googleProductId: 'coins_1400' },
  { id: 4, name: 'Tesouro', coins: 7000, priceCentavos: 49900, siteMethods: ['PIX', 'CARD', 'BOLETO'], googleProductId: 'coins_7000' },
];
const CEPS = {
  '01310100': { street: 'Avenida Paulista', district: 'Bela Vista', city: 'São Paulo', state: 'SP' },
  '20040002': { street: '', district: 'Centro', city: 'Rio de Janeiro', state: 'RJ' },
};
const COIN_PRICE = 7;

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const minutesAgo = (m) => new Date(Date.now() - m * 60000).toISOString();

function crc16(text) {
  let crc = 0xffff;
  for (const b of Buffer.from(text, 'utf8')) {
    crc ^= b << 8;
    for (let i = 0; i < 8; i++) crc = crc & 0x8000 ? ((crc << 1) ^ 0x1021) & 0xffff : (crc << 1) & 0xffff;
  }
  return crc.toString(16).toUpperCase().padStart(4, '0');
}

// A Pix copy-and-paste code in the EMV layout banks read.
function pixCode(id, centavos) {
  const f = (tag, value) => `${tag}${String(value.length).padStart(2, '0')}${value}`;
  const key = f('00', 'br.gov.bcb.pix') + f('01', crypto.randomUUID());
  const amount = (centavos / 100).toFixed(2);
  const body = f('00', '01') + f('26', key) + f('52', '0000') + f('53', '986') + f('54', amount) + f('58', 'BR') +
    f('59', 'TAMVO') + f('60', 'SAO PAULO') + f('62', f('05', `TAMVO${id}`)) + '6304';
  return body + crc16(body);
}

function freshState(store) {
  const users = {};
  for (const u of store.users.values()) {
    const streamer = Number(u.permission) >= 1;
    users[String(u.id)] = { coins: 120, earningCentavos: streamer ? 250000 : 0 };
  }
  if (users['8']) users['8'].earningCentavos = 1000;
  return {
    nextId: 5001,
    purchases: new Map(),
    tokens: new Map(),
    cards: new Map([['1', [{ id: 'c1', brand: 'visa', mask: '**** **** **** 4242', holderName: 'ANA SOUZA' }]]]),
    lastPayer: new Map([['1', { name: 'Ana Souza', cpf: '52998224725' }]]),
    users,
    agencies: { 7: { tradeName: 'Agência Estrela', earningCentavos: 800000, members: ['3', '2'] } },
    platformCentavos: 5000000,
    withdrawals: [],
    // The catalogue editor changes these; the shop lists the active ones.
    coinPriceCentavos: COIN_PRICE,
    packages: PACKAGES.map((k, i) => ({ ...k, creditCentavos: k.coins * COIN_PRICE, appleProductId: null, sort: i + 1, isActive: true })),
    appleDone: new Set(),
  };
}

module.exports = function walletRoutes(r, { store }) {
  const quiet = { unlogged: true };
  const reset = store.reset.bind(store);
  store.reset = () => {
    reset();
    store.wallet = null;
  };
  const W = () => store.wallet || (store.wallet = freshState(store));
  // Prices, limits and where the site purchase shows come from the platform
  // parameters (routes/params.js); test settings still override them.
  const P = () => ({ ...PARAMS, coinPriceCentavos: COIN_PRICE, convertBonusPercent: 10, siteDiscountPercent: 10,
    ...(store.platformParams ? store.platformParams() : { sitePurchaseMacos: true }) });
  const siteOf = (p) => ({ android: p.sitePurchaseAndroid === true, ios: p.sitePurchaseIos === true,
    macos: p.sitePurchaseMacos === true, windows: p.sitePurchaseWindows === true, web: p.sitePurchaseWeb === true });
  const cfg = () => ({ site: siteOf(P()), walletPurchase: true, storePurchase: false, discount: P().siteDiscountPercent,
    ...(store.settings.wallet || {}) });
  const given = (ctx) => {
    const replies = store.settings.walletReplies;
    return isObject(replies) && Object.prototype.hasOwnProperty.call(replies, ctx.path) ? { value: replies[ctx.path] } : null;
  };
  const account = (user) => {
    const s = W();
    const id = String(user.id);
    if (!s.users[id]) s.users[id] = { coins: 0, earningCentavos: 0 };
    return s.users[id];
  };
  // Gifts are paid from here (routes/gift-shop.js).
  store.coinAccount = account;
  // Administrators' adjustments of agencies (routes/agency.js).
  store.walletState = W;
  const onSale = () => W().packages.filter((k) => k.isActive === true).sort((a, b) => (Number(a.sort) || 0) - (Number(b.sort) || 0));
  const sitePrice = (price) => Math.round((price * (100 - cfg().discount)) / 100);
  const custom = () => {
    const c = cfg().custom;
    if (c === false) return null;
    const p = P();
    return { minCoins: p.siteMinCoins ?? 50, maxCoins: p.siteMaxCoins ?? 100000, coinPriceCentavos: p.coinPriceCentavos,
      boletoMinCentavos: p.efiBoletoMinCentavos ?? 500, ...(isObject(c) ? c : {}) };
  };
  const mine = (ctx) => {
    const user = requireUser(ctx);
    const p = W().purchases.get(String(ctx.params.id));
    if (!p || p.userId !== String(user.id)) throw fail(404, MSG_NOT_FOUND);
    return p;
  };
  const record = (p) => {
    const { userId, ...rest } = p;
    return { ...rest };
  };
  const credit = (p) => {
    if (p.status !== 'PENDING') return;
    p.status = 'PAID';
    const acc = W().users[p.userId];
    if (acc) acc.coins += Number(p.coins) || 0;
  };
  const autopay = Number(process.env.TAMVO_AUTOPAY_PIX_SECONDS) || 0;

  const create = (user, fields) => {
    const s = W();
    const id = String(s.nextId++);
    const p = { id, userId: String(user.id), status: 'PENDING', createdAt: new Date().toISOString(), ...fields };
    s.purchases.set(id, p);
    return p;
  };

  // Coins and price of a body: a package or a custom amount.
  const amountOf = (body) => {
    if (body.CreditPackageId !== undefined && body.CreditPackageId !== null) {
      const pkg = onSale().find((k) => String(k.id) === String(body.CreditPackageId));
      if (!pkg) throw fail(404, MSG_PACKAGE);
      return { coins: pkg.coins, price: sitePrice(pkg.priceCentavos), methods: pkg.siteMethods };
    }
    const c = custom();
    const n = body.coins;
    if (!c || !Number.isInteger(n) || n < c.minCoins || n > c.maxCoins) throw fail(400, MSG_COINS);
    const price = Math.max(1, Math.round((n * c.coinPriceCentavos * (100 - cfg().discount)) / 100));
    const methods = ['PIX', 'CARD'];
    if (c.boletoMinCentavos !== undefined && price >= c.boletoMinCentavos) methods.push('BOLETO');
    return { coins: n, price, methods };
  };

  r.route('GET', '/wallet/packages', (ctx) => {
    requireUser(ctx);
    const g = given(ctx);
    if (g) return g.value;
    const c = cfg();
    const platform = String(ctx.headers.system || '').toLowerCase();
    const offer = {
      rows: onSale().map((k) => ({ ...k, sitePriceCentavos: sitePrice(k.priceCentavos) })),
      storePurchase: c.storePurchase === true,
      sitePurchase: isObject(c.site) && c.site[platform] === true,
      walletPurchase: c.walletPurchase === true,
      siteDiscountPercent: c.discount,
      googleAccountId: 'tamvo-account',
    };
    const cu = custom();
    if (cu) offer.custom = cu;
    return offer;
  });

  r.route('POST', '/wallet/purchase/site', (ctx) => {
    const user = requireUser(ctx);
    const body = isObject(ctx.body) ? ctx.body : {};
    const { coins, price, methods } = amountOf(body);
    const method = body.method;
    if (!methods.includes(method)) throw fail(400, MSG_METHOD);
    const s = W();
    const uid = String(user.id);
    if (method === 'PIX') {
      const p = create(user, { method, coins, priceCentavos: price, expiresAt: new Date(Date.now() + 30 * 60000).toISOString() });
      p.pixCopiaECola = pixCode(p.id, price);
      if (autopay > 0) setTimeout(() => credit(p), autopay * 1000);
      return record(p);
    }
    if (method === 'BOLETO') {
      const payer = body.payer;
      if (!isObject(payer) || typeof payer.name !== 'string' || payer.name.trim().split(/\s+/).length < 2 || digits(payer.cpf).length !== 11) {
        throw fail(400, MSG_PAYER);
      }
      s.lastPayer.set(uid, { name: payer.name.trim(), cpf: digits(payer.cpf) });
      const p = create(user, { method, coins, priceCentavos: price, expiresAt: new Date(Date.now() + 3 * 86400000).toISOString() });
      p.barcode = `23793.38128 60000.${p.id}0 00000.000000 1 ${String(9000 + price).padStart(14, '0')}`;
      p.boletoUrl = store.url(`/public/pay/boleto/${p.id}.pdf`);
      if (cfg().boletoPix !== false) p.pixCopiaECola = pixCode(p.id, price);
      return record(p);
    }
    // CARD: a saved card by id, or a token the card page made.
    const card = isObject(body.card) ? body.card : {};
    let last4;
    if (card.id !== undefined) {
      const saved = (s.cards.get(uid) || []).find((c) => c.id === String(card.id));
      if (!saved) throw fail(404, MSG_CARD);
      last4 = saved.mask.slice(-4);
    } else {
      const t = s.tokens.get(String(card.token || ''));
      if (!t) throw fail(400, MSG_TOKEN);
      s.tokens.delete(String(card.token));
      last4 = t.last4;
      if (card.save === true) {
        const list = s.cards.get(uid) || [];
        list.push({ id: `c${s.nextId++}`, brand: t.brand, mask: `**** **** **** ${t.last4}`, holderName: String(card.holderName || '') });
        s.cards.set(uid, list);
      }
      if (digits(card.cpf).length === 11) s.lastPayer.set(uid, { name: String(card.holderName || ''), cpf: digits(card.cpf) });
    }
    // Test cards: ending 0002 is declined, ending 0036 waits for the bank.
    const p = create(user, { method, coins, priceCentavos: price });
    if (last4 === '0002') p.status = 'FAILED';
    else if (last4 !== '0036') credit(p);
    return record(p);
  });

  r.route('POST', '/wallet/purchase/wallet', (ctx) => {
    const user = requireUser(ctx);
    const body = isObject(ctx.body) ? ctx.body : {};
    const pkg = onSale().find((k) => String(k.id) === String(body.CreditPackageId));
    if (!pkg) throw fail(404, MSG_PACKAGE);
    const p = create(user, { method: 'WALLET', coins: pkg.coins, priceCentavos: pkg.priceCentavos });
    p.payUrl = store.url(`/public/pay/checkout/${p.id}`);
    return record(p);
  });

  r.route('GET', '/wallet/purchase/:id', (ctx) => {
    const p = mine(ctx);
    const g = given(ctx);
    if (g) return g.value;
    const out = record(p);
    if (cfg().shortPoll && out.status === 'PENDING') {
      delete out.pixCopiaECola;
      delete out.barcode;
      delete out.boletoUrl;
    }
    return out;
  });

  r.route('GET', '/wallet/cards', (ctx) => {
    const user = requireUser(ctx);
    const g = given(ctx);
    if (g) return g.value;
    const uid = String(user.id);
    return {
      setup: cfg().cardSetup === false ? null : { bank: 'tamvo-bank', account: 'acc-001', sandbox: true },
      cards: W().cards.get(uid) || [],
      lastPayer: W().lastPayer.get(uid) || null,
    };
  });

  r.route('DELETE', '/wallet/cards/:id', (ctx) => {
    const uid = String(requireUser(ctx).id);
    const list = W().cards.get(uid) || [];
    if (!list.some((c) => c.id === ctx.params.id)) throw fail(404, MSG_CARD);
    W().cards.set(uid, list.filter((c) => c.id !== ctx.params.id));
    return { ok: true };
  });

  r.route('GET', '/wallet/cep/:cep', (ctx) => {
    requireUser(ctx);
    const found = CEPS[ctx.params.cep];
    if (!found) throw fail(404, MSG_CEP);
    return found;
  });

  // The card page and the token its script asks for.
  r.route('GET', '/public/pay/card.html', (ctx) => {
    const mode = store.settings.cardPage || 'ok';
    if (mode === 'never') return new Promise(() => {});
    return bytes(200, Buffer.from(cardPage(mode)), 'text/html; charset=utf-8');
  });
  r.route(
    'POST',
    '/public/pay/token',
    (ctx) => {
      const reply = tokenReply(ctx.body, store.settings);
      if (!reply.ok) return reply;
      const token = `tok_${crypto.randomBytes(12).toString('hex')}`;
      W().tokens.set(token, { brand: reply.brand, last4: reply.last4 });
      if (store.settings.cardTokenNoToken) return { ok: true, mask: `**** ${reply.last4}`, brand: reply.brand };
      return { ok: true, token, mask: `**** **** **** ${reply.last4}`, brand: reply.brand };
    },
    quiet, // card data stays out of the request log
  );

  r.route('GET', '/public/pay/checkout/:id', (ctx) => {
    const p = W().purchases.get(String(ctx.params.id));
    if (!p) throw fail(404, MSG_NOT_FOUND);
    return bytes(200, Buffer.from(checkoutPage(p)), 'text/html; charset=utf-8');
  });
  r.route('POST', '/public/pay/checkout/:id/pay', (ctx) => {
    const p = W().purchases.get(String(ctx.params.id));
    if (!p || p.method !== 'WALLET') throw fail(404, MSG_NOT_FOUND);
    credit(p);
    return { ok: true };
  });
  r.route('GET', '/public/pay/boleto/:file', (ctx) => {
    const p = W().purchases.get(String(ctx.params.file).replace(/\.pdf$/, ''));
    if (!p || p.method !== 'BOLETO') throw fail(404, MSG_NOT_FOUND);
    return bytes(200, boletoPdf(p), 'application/pdf');
  });

  // The wallet, conversion and purchases.
  r.route('GET', '/wallet', (ctx) => {
    const user = requireUser(ctx);
    const g = given(ctx);
    if (g) return g.value;
    const acc = account(user);
    return {
      coins: acc.coins,
      earningCentavos: acc.earningCentavos,
      canWithdraw: Number(user.permission) >= 1,
      coinPriceCentavos: P().coinPriceCentavos,
      convertBonusPercent: P().convertBonusPercent,
    };
  });
  r.route('POST', '/wallet/convert', (ctx) => {
    const acc = account(requireUser(ctx));
    const { coinPriceCentavos: price, convertBonusPercent: bonus } = P();
    const coins = Math.floor(acc.earningCentavos / price);
    if (coins < 1) throw fail(400, MSG_CONVERT);
    const converted = coins + Math.floor((coins * bonus) / 100);
    acc.earningCentavos -= coins * price;
    acc.coins += converted;
    return { converted };
  });
  r.route('GET', '/wallet/purchases', (ctx) => {
    const uid = String(requireUser(ctx).id);
    const g = given(ctx);
    if (g) return g.value;
    const rows = [...W().purchases.values()].filter((p) => p.userId === uid).reverse().map(record);
    return { rows };
  });

  // Statements: generated entries, paged by page and limit.
  const statement = (ctx, total, balance, coins) => {
    const page = Math.max(1, Number.parseInt(ctx.query.page, 10) || 1);
    const limit = Math.max(1, Math.min(100, Number.parseInt(ctx.query.limit, 10) || 30));
    const n = Number.isInteger(store.settings.statementTotal) ? store.settings.statementTotal : total;
    const rows = [];
    for (let i = (page - 1) * limit; i < Math.min(n, page * limit); i++) {
      const kind = i % 3;
      const amount = kind === 0 ? (coins ? 50 : 1250) : kind === 1 ? (coins ? -10 : -500) : i % 6 === 5 ? 0 : 30;
      rows.push({
        amount,
        label: amount > 0 ? 'Presente recebido' : amount < 0 ? (coins ? 'Presente enviado' : 'Saque') : 'Ajuste',
        description: kind === 0 ? `Live #${100 + (i % 7)}` : null,
        createdAt: minutesAgo(i * 37),
      });
    }
    return { rows, balance, total: n };
  };
  r.route('GET', '/wallet/statement', (ctx) => {
    const acc = account(requireUser(ctx));
    const g = given(ctx);
    if (g) return g.value;
    const coins = ctx.query.kind === 'COIN';
    return statement(ctx, coins ? 65 : 12, coins ? acc.coins : acc.earningCentavos, coins);
  });
  const agencyOf = (ctx, user) => {
    const a = W().agencies[String(ctx.params.id || ctx.body?.AgencyId)];
    if (!a || !(a.members.includes(String(user.id)) || Number(user.permission) === 3)) throw fail(403, MSG_NO_RIGHT);
    return a;
  };
  r.route('GET', '/wallet/agency/:id/statement', (ctx) => {
    const a = agencyOf(ctx, requireUser(ctx));
    return statement(ctx, 40, a.earningCentavos, false);
  });
  r.route('GET', '/wallet/platform/statement', (ctx) => {
    const user = requireUser(ctx);
    if (Number(user.permission) !== 3) throw fail(403, MSG_NO_RIGHT);
    return statement(ctx, 3000, W().platformCentavos, false);
  });

  r.route('GET', '/param/public', () => {
    const g = store.settings.walletReplies && store.settings.walletReplies['/param/public'];
    if (g !== undefined) return g;
    const p = P();
    return { minWithdrawalCentavos: p.minWithdrawalCentavos, withdrawalDailyStreamerCentavos: p.withdrawalDailyStreamerCentavos,
      withdrawalDailyAgencyCentavos: p.withdrawalDailyAgencyCentavos };
  });

  // Withdrawals of a user, an agency or the platform.
  const ownerKey = (type, user, agencyId) => (type === 'USER' ? `USER:${user.id}` : type === 'AGENCY' ? `AGENCY:${agencyId}` : 'PLATFORM');
  r.route('GET', '/wallet/withdrawals', (ctx) => {
    const user = requireUser(ctx);
    const type = String(ctx.query.ownerType || 'USER');
    const key = ownerKey(type, user, ctx.query.AgencyId);
    const rows = W().withdrawals.filter((w) => w.key === key).reverse().map(({ key: _k, ...rest }) => rest);
    return { rows };
  });
  r.route('POST', '/wallet/withdrawal', (ctx) => {
    const user = requireUser(ctx);
    const b = isObject(ctx.body) ? ctx.body : {};
    const type = b.ownerType;
    const amount = b.amountCentavos;
    if (user.emailVerified === false) throw fail(403, MSG_VERIFY, '#VERIFY');
    let balance;
    let daily = null;
    let pix;
    if (type === 'USER') {
      if (Number(user.permission) < 1) throw fail(403, MSG_NO_RIGHT);
      balance = account(user).earningCentavos;
      daily = P().withdrawalDailyStreamerCentavos;
      pix = { pixKeyType: 'CPF', pixKey: '529.982.247-25', holderName: user.name };
    } else if (type === 'AGENCY') {
      const a = agencyOf(ctx, user);
      balance = a.earningCentavos;
      daily = P().withdrawalDailyAgencyCentavos;
      pix = { pixKeyType: 'CNPJ', pixKey: '12.345.678/0001-95', holderName: a.tradeName };
    } else if (type === 'PLATFORM') {
      if (Number(user.permission) !== 3) throw fail(403, MSG_NO_RIGHT);
      balance = W().platformCentavos;
      const fields = ['pixKeyType', 'pixKey', 'holderName', 'holderDocument'];
      if (!fields.every((f) => typeof b[f] === 'string' && b[f].trim())) throw fail(400, MSG_PIX_KEY);
      pix = { pixKeyType: b.pixKeyType, pixKey: b.pixKey, holderName: b.holderName };
    } else {
      throw fail(400, MSG_NO_RIGHT);
    }
    const min = P().minWithdrawalCentavos;
    if (!Number.isInteger(amount) || amount < min) {
      throw fail(400, min === PARAMS.minWithdrawalCentavos ? MSG_MIN : `O valor mínimo do saque é R$ ${(min / 100).toFixed(2).replace('.', ',')}.`);
    }
    if (amount > balance) throw fail(400, MSG_BALANCE);
    const key = ownerKey(type, user, b.AgencyId);
    const today = new Date().toISOString().slice(0, 10);
    const spent = W().withdrawals.filter((w) => w.key === key && w.createdAt.startsWith(today)).reduce((s, w) => s + w.amountCentavos, 0);
    if (daily !== null && spent + amount > daily) throw fail(400, MSG_DAILY);
    const w = { key, id: String(W().nextId++), ownerType: type, amountCentavos: amount, status: 'PENDING', createdAt: new Date().toISOString(), note: null, authorizedAt: null, ...pix };
    W().withdrawals.push(w);
    return { ok: true, id: w.id };
  });

  r.route('POST', '/wallet/purchase/apple', (ctx) => {
    const user = requireUser(ctx);
    const tx = isObject(ctx.body) ? String(ctx.body.transactionId || '') : '';
    if (!/^\d+$/.test(tx) || W().appleDone.has(tx)) throw fail(400, MSG_APPLE);
    W().appleDone.add(tx);
    account(user).coins += 70;
    return { ok: true };
  });

  // Test controls.
  r.route(
    'POST',
    '/__test/wallet/settle',
    (ctx) => {
      const b = isObject(ctx.body) ? ctx.body : {};
      const p = W().purchases.get(String(b.id));
      if (!p) throw fail(404, MSG_NOT_FOUND);
      if (b.status === 'PAID') credit(p);
      else p.status = String(b.status || 'FAILED');
      return record(p);
    },
    quiet,
  );
  r.route(
    'POST',
    '/__test/wallet/set',
    (ctx) => {
      const b = isObject(ctx.body) ? ctx.body : {};
      const s = W();
      const id = String(b.userId);
      if (!s.users[id]) s.users[id] = { coins: 0, earningCentavos: 0 };
      for (const k of ['coins', 'earningCentavos']) if (Number.isInteger(b[k])) s.users[id][k] = b[k];
      return { ok: true, account: s.users[id] };
    },
    quiet,
  );
};

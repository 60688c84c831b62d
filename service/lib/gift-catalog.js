'use strict';
// The gift catalogue: prices and names in pt, en and es, which gifts carry a
// picture, and the effect files (animation and sound on the downloads host)
// of the dear ones. The live routes answer it; sending and goals look gifts
// up in it.

// Prices across the icon table; names in pt, en, es.
const GIFTS = [
  [1, 'Rosa', 'Rose', 'Rosa'],
  [5, 'Coração', 'Heart', 'Corazón'],
  [8, 'Cafezinho', 'Coffee', 'Cafecito'],
  [10, 'Biscoito', 'Cookie', 'Galleta'],
  [15, 'Joinha', 'Thumbs up', 'Pulgar arriba'],
  [20, 'Flor de lótus', 'Lotus', 'Flor de loto'],
  [30, 'Pão de queijo', 'Cheese bread', 'Pan de queso'],
  [49, 'Sorvete', 'Ice cream', 'Helado'],
  [88, 'Girassol', 'Sunflower', 'Girasol'],
  [99, 'Fogo', 'Fire', 'Fuego'],
  [150, 'Borboleta', 'Butterfly', 'Mariposa'],
  [199, 'Diamante', 'Diamond', 'Diamante'],
  [299, 'Microfone', 'Microphone', 'Micrófono'],
  [399, 'Nota musical', 'Music note', 'Nota musical'],
  [499, 'Ursinho', 'Teddy bear', 'Osito'],
  [699, 'Fones', 'Headphones', 'Auriculares'],
  [999, 'Medalha', 'Medal', 'Medalla'],
  [1499, 'Troféu', 'Trophy', 'Trofeo'],
  [1999, 'Arco-íris', 'Rainbow', 'Arcoíris'],
  [2999, 'Mágica', 'Magic', 'Magia'],
  [3999, 'Carrão', 'Sports car', 'Deportivo'],
  [5000, 'Foguete', 'Rocket', 'Cohete'],
  [7499, 'Veleiro', 'Sailboat', 'Velero'],
  [9999, 'Avião', 'Airplane', 'Avión'],
  [14999, 'Castelo', 'Castle', 'Castillo'],
  [19999, 'Onda', 'Wave', 'Ola'],
  [24999, 'Chama', 'Flame', 'Llama'],
  [29999, 'Leão', 'Lion', 'León'],
  [34999, 'Mundo', 'World', 'Mundo'],
  [39999, 'Furacão', 'Hurricane', 'Huracán'],
];
const PICTURED = new Set([1, 5, 199, 5000]); // gifts that carry a picture
const GIFT_COLORS = { 1: [255, 46, 147], 5: [255, 45, 61], 199: [56, 214, 245], 5000: [255, 176, 32] };

function languageOf(ctx) {
  const header = String(ctx.headers['accept-language'] || '').toLowerCase();
  if (header.startsWith('en')) return 1;
  if (header.startsWith('es')) return 2;
  return 0;
}

// Effects of the dear gifts: animation and sound numbers on the downloads host.
function effectsOf(gift) {
  const coins = Number(gift.coins) || 0;
  if (gift.member || coins < 199) return {};
  const n = Number(gift.id) || 0;
  return { animation: (n % 3) + 1, sound: n % 2 ? 1 : 2 };
}

function withEffects(store, gift) {
  const fx = effectsOf(gift);
  if (!fx.animation) return gift;
  return {
    ...gift,
    animationUrl: `${store.downloadsUrl}/gift-fx/${fx.animation}.webp`,
    soundUrl: `${store.downloadsUrl}/gift-fx/${fx.sound}.m4a`,
  };
}

// The catalogue in a language (0 pt, 1 en, 2 es).
function giftList(store, lang) {
  const rows = GIFTS.map(([coins, ...names], i) => {
    const id = i + 1;
    const gift = { id, name: names[lang], coins, member: false, imageUrl: null, animationUrl: null, soundUrl: null };
    if (PICTURED.has(coins)) gift.imageUrl = store.url(`/file/gift/${id}.png`);
    return gift;
  });
  rows.push({ id: 31, name: ['Entrar no fã-clube', 'Join the fan club', 'Unirse al club'][lang], coins: 10, member: true });
  rows.push({ id: 32, name: 'Tamvo Estrela', coins: 2500, imageUrl: null });
  rows.push({ id: 33, name: ['Presente quebrado', 'Broken gift', 'Regalo roto'][lang], coins: 60, imageUrl: store.url('/file/broken/gift.png') });
  return rows.map((gift) => withEffects(store, gift));
}

module.exports = { GIFTS, GIFT_COLORS, languageOf, giftList };

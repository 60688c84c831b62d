'use strict';
// Demo data of direct messages, activity and the support inbox. Message texts
// may hold "{api}", which the chat routes replace with this service's address
// so links to videos, broadcasts and profiles point at its own host.

const minutesAgo = (m) => new Date(Date.now() - m * 60 * 1000).toISOString();

function chat(id, members, extra = {}) {
  return { id, members, accepted: false, declined: false, requestFrom: null, messages: [], readAt: {}, hidden: {}, ...extra };
}

// Ana and Luna talk over nine days, enough for three pages.
const LUNA_LINES = [
  [3, 'Oi Ana! Viu a live de ontem?'],
  [1, 'Vi sim, foi demais 🎤'],
  [3, 'Olha o vídeo dos bastidores: {api}/v/201).'],
  [1, 'Amei! E esse treino da Bia: {api}/v/202'],
  [3, 'Entra aqui agora: {api}/live/101'],
  [1, 'Segue a Bia também: {api}/u/bia'],
  [3, 'A receita que eu falei: https://example.org/receitas/bolo'],
  [1, 'Anotado!\nVou testar no fim de semana.'],
];

function lunaMessages(state) {
  const out = [];
  const total = 95;
  for (let i = 0; i < total; i++) {
    const [from, text] = i >= total - LUNA_LINES.length ? LUNA_LINES[i - (total - LUNA_LINES.length)] : [i % 3 ? 3 : 1, `Mensagem ${i + 1}`];
    // Spread over nine days, the last ones within the hour.
    const ago = i >= total - LUNA_LINES.length ? (total - i) * 6 : 9 * 24 * 60 - i * 140;
    out.push({ id: `m${state.nextMessage++}`, seq: state.nextMessage, fromId: from, text, at: minutesAgo(ago) });
  }
  return out;
}

function say(state, fromId, text, ago) {
  return { id: `m${state.nextMessage++}`, seq: state.nextMessage, fromId, text, at: minutesAgo(ago) };
}

function inboxConversation(id, channel, name, externalId, messages, extra = {}) {
  return { id, channel, name, username: '', externalId, subject: null, userId: null, unread: 0, messages, ...extra };
}

const PLACEHOLDERS = ['[Imagem]', '[Áudio]', '[Vídeo]', '[Figurinha]', '[Reel]', '[Localização]'];
const FIRST = ['Carla', 'João', 'Marina', 'Pedro', 'Lia', 'Rita', 'Otávio', 'Sofia', 'Davi', 'Helena'];

function inbox(state) {
  const list = [];
  const msg = (direction, text, ago, extra = {}) => ({
    id: `im${state.nextInbox++}`,
    direction,
    kind: 'text',
    text,
    status: direction === 'OUT' ? 'DELIVERED' : undefined,
    createdAt: minutesAgo(ago),
    ...extra,
  });
  // Three that show every look: a WhatsApp chat inside its reply window, an
  // Instagram chat past it, an e-mail thread.
  list.push(
    inboxConversation(
      'i1',
      'WHATSAPP',
      'Carla Dias',
      '5511988887777',
      [
        msg('IN', 'Oi! Não consigo sacar meus ganhos.', 22 * 60),
        msg('OUT', 'Oi Carla, vamos ver isso. Qual a chave Pix?', 21 * 60, { status: 'READ', senderId: 2 }),
        msg('IN', '[Imagem]', 19 * 60 + 30, { kind: 'image' }),
        msg('IN', 'Esse é o comprovante', 19 * 60 + 20),
      ],
      { unread: 2, userId: 8 },
    ),
    inboxConversation(
      'i2',
      'INSTAGRAM',
      '',
      '17841400000000',
      [msg('IN', 'Vocês têm parceria com agências?', 40 * 60), msg('IN', '[Reel]', 39 * 60, { kind: 'share' })],
      { username: 'mari.lives' },
    ),
    inboxConversation(
      'i3',
      'EMAIL',
      'Pedro Alves',
      'pedro@example.org',
      [
        msg('IN', 'Gostaria de saber como virar streamer.', 3 * 24 * 60, { subject: 'Quero fazer lives' }),
        msg('OUT', 'Oi Pedro! É só abrir o app e tocar em Ficar ao vivo.', 3 * 24 * 60 - 30, { senderId: 2 }),
        msg('IN', 'Obrigado, deu certo!', 2 * 24 * 60, { subject: 'Re: Quero fazer lives' }),
      ],
      { subject: 'Re: Quero fazer lives' },
    ),
  );
  // Enough older ones for a second page.
  const channels = ['WHATSAPP', 'INSTAGRAM', 'EMAIL'];
  for (let i = 0; i < 32; i++) {
    const channel = channels[i % 3];
    const name = `${FIRST[i % FIRST.length]} ${i + 4}`;
    const ago = 4 * 24 * 60 + i * 180;
    const text = i % 4 === 0 ? PLACEHOLDERS[(i / 4) % PLACEHOLDERS.length] : `Dúvida número ${i + 4}`;
    const external = channel === 'EMAIL' ? `contato${i + 4}@example.org` : `55119000${String(i + 4).padStart(4, '0')}`;
    list.push(
      inboxConversation(`i${i + 4}`, channel, i % 5 === 0 ? '' : name, external, [msg('IN', text, ago, { kind: text.startsWith('[') ? 'file' : 'text' })], {
        unread: i % 7 === 0 ? 1 : 0,
        subject: channel === 'EMAIL' ? `Assunto ${i + 4}` : null,
      }),
    );
  }
  // A long thread for paging inside one conversation.
  const long = [];
  for (let i = 0; i < 45; i++) long.push(msg(i % 2 ? 'OUT' : 'IN', `Linha ${i + 1}`, 10 * 24 * 60 - i * 200, i % 2 ? { senderId: 2 } : {}));
  list.push(inboxConversation('i40', 'EMAIL', 'Rita Longa', 'rita@example.org', long, { subject: 'Conversa longa' }));
  return list;
}

function activity(state) {
  const out = [];
  const add = (ownerId, type, actorId, ago, extra = {}) =>
    out.push({ id: `a${state.nextActivity++}`, ownerId, type, actorId, at: minutesAgo(ago), seen: ago > 60 * 24, ...extra });
  add(1, 'COMMENT', 3, 20, { videoId: 201, text: 'Que voz! 😍', commentId: 'k1' });
  add(1, 'LIKE', 5, 45, { videoId: 202, others: 12 });
  add(1, 'FOLLOW', 8, 90);
  add(1, 'LIKE', 4, 26 * 60, { videoId: 203, others: 1 });
  add(1, 'FOLLOW', 3, 27 * 60);
  add(1, 'LIKE', 7, 30 * 60, { videoId: 204, others: 0 });
  add(1, 'LIKE', 6, 31 * 60, { videoId: 205, others: 1500 });
  for (let i = 1; i <= 20; i++) add(1, 'FOLLOW', 100 + i, 2 * 24 * 60 + i * 60);
  return out;
}

// A fresh state of the chat routes.
function fresh() {
  const state = { nextChat: 6, nextMessage: 1, nextActivity: 1, nextInbox: 1 };
  state.chats = [
    chat('c1', [1, 3], { messages: lunaMessages(state) }),
    // Ana's request to Caio, who does not follow her back: used up.
    chat('c2', [1, 4], {
      requestFrom: 1,
      messages: [say(state, 1, 'Oi Caio! Adoro suas lives.', 5000), say(state, 1, 'Topa um bate-papo?', 4990), say(state, 1, 'Me avisa 🙂', 4980)],
    }),
    chat('c3', [1, 8], { accepted: true, messages: [say(state, 8, 'Oi Ana, tudo bem?', 3000), say(state, 1, 'Tudo ótimo!', 2990)] }),
    // A fan's request to Ana, waiting for her answer.
    chat('c4', [101, 1], { requestFrom: 101, messages: [say(state, 101, 'Oi Ana! Posso te fazer uma pergunta?', 600)] }),
  ];
  const luna = state.chats[0].messages;
  state.chats[0].readAt = { 3: luna[luna.length - 2].at, 1: luna[luna.length - 3].at };
  state.activity = activity(state);
  state.inbox = inbox(state);
  return state;
}

module.exports = { fresh, chat, inboxConversation };

'use strict';
// Demo data the store starts from (and returns to on /__test/reset).
// Pictures are file names under media/image/; the store turns them into
// addresses of this service. Every demo account signs in with DEMO_PASSWORD.

const DEMO_PASSWORD = 'tamvo123';

const PERMISSION = { USER: 0, STREAMER: 1, ADMIN: 3, BLOCKED: -2 };

function hoursAgo(h) {
  return new Date(Date.now() - h * 3600 * 1000).toISOString();
}

function users() {
  const base = {
    password: DEMO_PASSWORD,
    bio: '',
    emailVerified: true,
    notifyPush: true,
    notifyEmail: true,
    notifyWhatsapp: false,
    nearbyVisible: true,
    following: 0,
    followers: 0,
  };
  return [
    {
      ...base,
      id: 1,
      username: 'ana',
      nickname: 'Ana',
      name: 'Ana Souza',
      email: 'ana@tamvo.test',
      phone: '+5511987654321',
      bio: 'Amo música ao vivo 🎶',
      picture: 'avatar-1.png',
      level: 12,
      followers: 48,
      following: 5,
      permission: PERMISSION.USER,
    },
    {
      ...base,
      id: 2,
      username: 'admin',
      nickname: 'Equipe Tamvo',
      name: 'Equipe Tamvo',
      email: 'admin@tamvo.test',
      phone: '+5511900000002',
      picture: 'avatar-8.png',
      level: 1,
      permission: PERMISSION.ADMIN,
    },
    {
      ...base,
      id: 3,
      username: 'luna',
      nickname: 'Luna',
      name: 'Luna Reis',
      email: 'luna@tamvo.test',
      phone: '+5521900000003',
      bio: 'Karaokê toda noite às 21h',
      picture: 'avatar-2.png',
      level: 30,
      followers: 12840,
      following: 210,
      permission: PERMISSION.STREAMER,
    },
    {
      ...base,
      id: 4,
      username: 'caio',
      nickname: 'Caio ao vivo',
      name: 'Caio Mendes',
      email: 'caio@tamvo.test',
      phone: '+5531900000004',
      picture: 'avatar-3.png',
      level: 18,
      followers: 2310,
      following: 88,
      permission: PERMISSION.STREAMER,
    },
    {
      ...base,
      id: 5,
      username: 'bia',
      nickname: 'Bia',
      name: 'Beatriz Santos',
      email: 'bia@tamvo.test',
      phone: '+5541900000005',
      bio: 'Treinos e conversa boa',
      picture: 'avatar-4.png',
      level: 45,
      followers: 98100,
      following: 320,
      permission: PERMISSION.STREAMER,
    },
    {
      ...base,
      id: 6,
      username: 'rafa',
      nickname: 'Rafa',
      name: 'Rafael Lima',
      email: 'rafa@tamvo.test',
      phone: '+5551900000006',
      picture: 'avatar-5.png',
      level: 7,
      followers: 320,
      following: 40,
      permission: PERMISSION.STREAMER,
    },
    {
      ...base,
      id: 7,
      username: 'duda',
      nickname: 'Duda',
      name: 'Maria Eduarda Alves',
      email: 'duda@tamvo.test',
      phone: '+5561900000007',
      picture: 'avatar-6.png',
      level: 22,
      followers: 5400,
      following: 150,
      permission: PERMISSION.STREAMER,
    },
    {
      ...base,
      id: 8,
      username: 'theo',
      nickname: 'Théo',
      name: 'Théo Martins',
      email: 'theo@tamvo.test',
      phone: '+5571900000008',
      picture: null,
      level: 0,
      emailVerified: false,
      permission: PERMISSION.USER,
    },
  ];
}

function lives() {
  return [
    { id: 101, streamerId: 3, title: 'Noite de karaokê 🎤', status: 'LIVE', viewers: 342, likes: 5120, cover: 'cover-1.png', startedAt: hoursAgo(1) },
    { id: 102, streamerId: 4, title: 'Bate-papo e jogos', status: 'LIVE', viewers: 87, likes: 640, cover: 'cover-2.png', startedAt: hoursAgo(0.5) },
    { id: 103, streamerId: 5, title: 'Treino ao vivo', status: 'LIVE', viewers: 1530, likes: 22010, cover: 'cover-3.png', startedAt: hoursAgo(2) },
    {
      id: 104,
      streamerId: 6,
      title: 'Primeira live',
      status: 'ENDED',
      viewers: 0,
      likes: 210,
      cover: 'cover-4.png',
      startedAt: hoursAgo(26),
      endedAt: hoursAgo(25),
      peakViewers: 54,
      totalViewers: 120,
      giftCoins: 300,
    },
  ];
}

function videos() {
  return [
    { id: 201, authorId: 3, caption: 'Bastidores do karaokê', file: 'video-201.mp4', cover: 'cover-1.png', width: 360, height: 640, views: 1200, likes: 310, comments: 12, status: 'READY', createdAt: hoursAgo(30) },
    { id: 202, authorId: 5, caption: 'Treino de 5 minutos 💪', file: 'video-202.mp4', cover: 'cover-3.png', width: 360, height: 640, views: 8800, likes: 1900, comments: 64, status: 'READY', createdAt: hoursAgo(50) },
    { id: 203, authorId: 7, caption: 'Receita rápida', file: 'video-203.mp4', cover: 'cover-4.png', width: 360, height: 640, views: 430, likes: 52, comments: 3, status: 'READY', createdAt: hoursAgo(72) },
    { id: 204, authorId: 4, caption: '', file: 'video-204.mp4', cover: 'cover-2.png', width: 360, height: 640, views: 90, likes: 8, comments: 0, status: 'READY', createdAt: hoursAgo(96) },
    { id: 205, authorId: 6, caption: 'Pôr do sol na praia', file: 'video-205.mp4', cover: 'cover-2.png', width: 640, height: 360, views: 1, likes: 0, comments: 0, status: 'READY', createdAt: hoursAgo(120) },
    { id: 206, authorId: 3, caption: 'Ensaio aberto', file: 'video-206.mp4', cover: 'cover-1.png', width: 360, height: 640, views: 640, likes: 77, comments: 5, status: 'READY', createdAt: hoursAgo(140) },
  ];
}

module.exports = { DEMO_PASSWORD, PERMISSION, users, lives, videos };

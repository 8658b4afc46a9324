// The bench peer: login and gem update of a minimal gem ledger on fastify + better-sqlite3, with
// the server's durability (WAL, synchronous=FULL: every change is on disk before its reply).
// Usage: node server.js DATA_DIR   (prints "listening on http://HOST:PORT" once it accepts)
'use strict';
const path = require('path');
const fastify = require('fastify')({ logger: false });
const Database = require('better-sqlite3');

const db = new Database(path.join(process.argv[2] || '.', 'peer.db'));
db.pragma('journal_mode = WAL');
db.pragma('synchronous = FULL');
db.exec(`
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY,
  device_id TEXT NOT NULL UNIQUE,
  gem INTEGER NOT NULL CHECK (gem >= 0),
  last_login INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS gem_ledger (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  delta INTEGER NOT NULL,
  balance INTEGER NOT NULL,
  created INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS gem_ledger_user ON gem_ledger(user_id, id);
`);

const welcome = Number(process.env.PEER_WELCOME_GEMS || 1000000);
const findUser = db.prepare('SELECT id, gem FROM users WHERE device_id = ?');
const insertUser = db.prepare('INSERT INTO users (device_id, gem, last_login) VALUES (?, ?, ?)');
const touchUser = db.prepare('UPDATE users SET last_login = ? WHERE id = ?');
const setGem = db.prepare('UPDATE users SET gem = ? WHERE id = ?');
const appendLedger = db.prepare('INSERT INTO gem_ledger (user_id, delta, balance, created) VALUES (?, ?, ?, ?)');

const ping = db.prepare('SELECT 1');
const now = () => Math.floor(Date.now() / 1000);

const login = db.transaction((device) => {
  const u = findUser.get(device);
  if (u) {
    touchUser.run(now(), u.id);
    return u.gem;
  }
  const id = insertUser.run(device, welcome, now()).lastInsertRowid;
  appendLedger.run(id, welcome, welcome, now());
  return welcome;
});

const change = db.transaction((device, delta) => {
  const u = findUser.get(device);
  if (!u) return null;
  const applied = Math.max(delta, -u.gem);
  const balance = u.gem + applied;
  setGem.run(balance, u.id);
  appendLedger.run(u.id, applied, balance, now());
  return { gem: balance, applied };
});

const badRequest = (reply, message) => reply.send({ code: 400, message, data: null });

fastify.post('/api/v1/users/login', async (req, reply) => {
  const device = req.body && req.body.device_id;
  if (typeof device !== 'string' || device.length === 0) return badRequest(reply, 'device_id');
  const gem = login(device);
  return { code: 200, message: 'ok', data: { device_id: device, gem } };
});

fastify.put('/api/v1/users', async (req, reply) => {
  const b = req.body || {};
  if (typeof b.device_id !== 'string' || !Number.isInteger(b.gem)) return badRequest(reply, 'device_id, gem');
  const out = change(b.device_id, b.gem);
  if (!out) return { code: 404, message: 'unknown device', data: null };
  return { code: 200, message: 'ok', data: { gem: out.gem, applied: out.applied, duplicate: false } };
});

fastify.get('/healthz', async () => {
  ping.get();
  return { status: 'ok' };
});

fastify.listen({ host: '127.0.0.1', port: 0 }).then((address) => {
  console.log(`listening on ${address}`);
});
for (const sig of ['SIGTERM', 'SIGINT']) {
  process.on(sig, () => fastify.close().then(() => { db.close(); process.exit(0); }));
}

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import pg from 'pg';
import { io as ioc } from 'socket.io-client';
import { loadConfig } from '../src/config.js';
import { startServer } from '../src/app.js';

// The engines a test server runs on. By default the in-memory room store and
// a fresh SQLite file; the second pass of `npm test` (scripts/test.js) names a
// PostgreSQL cluster and a redis-server it started, and every test server
// then gets a database of its own there and a Redis key prefix of its own.
export const BACKEND = {
  postgres: process.env.KESTROVA_TEST_POSTGRES_URL || null,
  redis: process.env.KESTROVA_TEST_REDIS_URL || null,
};

let backends = 0;
// Settings for one more server on fresh state in the engines of this pass.
export async function backendEnv() {
  const n = ++backends;
  const env = {};
  if (BACKEND.postgres) {
    const name = `t${process.pid}_${n}`;
    const c = new pg.Client({ connectionString: BACKEND.postgres });
    await c.connect();
    try {
      await c.query(`CREATE DATABASE ${name}`);
    } finally {
      await c.end();
    }
    const u = new URL(BACKEND.postgres);
    u.pathname = `/${name}`;
    env.DATABASE_URL = u.toString();
  }
  if (BACKEND.redis) {
    env.REDIS_URL = BACKEND.redis;
    env.REDIS_PREFIX = `t${process.pid}_${n}:`;
  }
  return env;
}

// Starts the real server on 127.0.0.1 with an ephemeral port and a fresh
// database; every log line is kept for inspection.
export async function startTestServer(env = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'kestrova-test-'));
  const config = loadConfig({
    PORT: '0', HOST: '127.0.0.1', KESTROVA_DB: join(dir, 'test.sqlite'),
    SCRYPT_N: '1024', LOG_LEVEL: 'debug', REST_RATE: '1000', SOCKET_RATE: '1000', ...(await backendEnv()), ...env,
  });
  const logs = [];
  // die values and bot tables a test chooses, by room (the server draws the rest)
  const dice = new Map();
  const tables = new Map();
  const testDice = { die: (room) => dice.get(room)?.shift(), botTable: (room) => tables.get(room) };
  const server = await startServer(config, { logSink: (l) => logs.push(l), testDice });
  const base = `http://127.0.0.1:${server.port}`;
  const sockets = [];
  return {
    server, logs, dir, config, base,
    forceDice: (room, ...values) => dice.set(room, [...(dice.get(room) ?? []), ...values]),
    forceBotTable: (room, table) => tables.set(room, table),
    api: (method, path, opts) => api(base, method, path, opts),
    signUp: (email, nick, password = 'secret1') => signUp(base, email, nick, password),
    profile: (p) => profile(base, p.token),
    player: async (email, nick) => {
      const p = await newPlayer(base, email, nick ?? email.split('@')[0]);
      sockets.push(p.socket);
      return p;
    },
    connect: async (token) => {
      const p = await connectPlayer(base, token);
      sockets.push(p.socket);
      return p;
    },
    async close() {
      for (const s of sockets) s.disconnect();
      await server.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

export async function api(base, method, path, { body, headers = {}, raw } = {}) {
  const res = await fetch(`${base}/api/v1/${path}`, {
    method,
    headers: { ...(body !== undefined || raw !== undefined ? { 'Content-Type': 'application/json' } : {}), ...headers },
    body: raw ?? (body !== undefined ? JSON.stringify(body) : undefined),
  });
  const text = await res.text();
  let json = null;
  try { json = JSON.parse(text); } catch { /* left null */ }
  return { status: res.status, text, json };
}

export async function signUp(base, email, nick, password = 'secret1') {
  const r = await api(base, 'POST', 'users/auth/sign_up', { body: { user: { email, password, nick_name: nick } } });
  if (r.status !== 200 || !r.json?.token) throw new Error(`sign-up failed: ${r.text}`);
  return r.json;
}

// The account record the token's user sees (users/auth/me).
export async function profile(base, token) {
  return (await api(base, 'GET', 'users/auth/me', { headers: { Authorization: token } })).json.user;
}

// Keeps every event a client receives, so a test can wait for one that has
// already arrived and can check afterwards what never came.
export class Inbox {
  constructor(socket) {
    this.events = [];
    this.waiters = [];
    socket.onAny((name, arg) => {
      this.events.push({ name, arg });
      for (const w of [...this.waiters]) w();
    });
  }

  wait(name, pred = () => true, ms = 3000) {
    return new Promise((resolve, reject) => {
      const check = () => {
        const i = this.events.findIndex((e) => !e.taken && e.name === name && pred(e.arg));
        if (i < 0) return false;
        this.events[i].taken = true;
        this.waiters = this.waiters.filter((w) => w !== check);
        clearTimeout(timer);
        resolve(this.events[i].arg);
        return true;
      };
      const timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== check);
        reject(new Error(`no "${name}" within ${ms} ms; got ${JSON.stringify(this.events.map((e) => e.name))}`));
      }, ms);
      if (!check()) this.waiters.push(check);
    });
  }

  all(name) {
    return this.events.filter((e) => e.name === name).map((e) => e.arg);
  }
}

export async function connectPlayer(base, token) {
  const socket = ioc(base, {
    path: '/socket.io/',
    transports: ['websocket'],
    auth: token === undefined ? undefined : { token },
    reconnection: false,
    forceNew: true,
  });
  const inbox = new Inbox(socket);
  await new Promise((resolve, reject) => {
    socket.once('connect', resolve);
    socket.once('connect_error', reject);
  });
  // the client's records travel as one string holding JSON
  const send = (event, obj) => socket.emit(event, JSON.stringify(obj));
  return { socket, inbox, send };
}

// A player signed up on the server at base and connected with its token.
export async function newPlayer(base, email, nick) {
  const acc = await signUp(base, email, nick);
  const p = await connectPlayer(base, acc.token);
  return Object.assign(p, { token: acc.token, user: acc.user, id: String(acc.user.id) });
}

// Resolves with the reason once the server ends the connection, or fails
// after ms; stillOpen fails when it ends within ms.
export const closed = (socket, ms) => new Promise((resolve, reject) => {
  if (!socket.connected) return resolve('already');
  const timer = setTimeout(() => reject(new Error(`still connected after ${ms} ms`)), ms);
  socket.once('disconnect', (reason) => { clearTimeout(timer); resolve(reason); });
});
export const stillOpen = (socket, ms) => new Promise((resolve, reject) => {
  const timer = setTimeout(() => { socket.off('disconnect', on); resolve(); }, ms);
  const on = (reason) => { clearTimeout(timer); reject(new Error(`closed: ${reason}`)); };
  socket.once('disconnect', on);
});

const MAIN = join(dirname(fileURLToPath(import.meta.url)), '..', 'src', 'main.js');

// The server's own process (src/main.js) on `env` and PATH only. `port`
// resolves with the port it says it listens on, or rejects when it exits
// first; `output()` is what it has written so far.
export function spawnServer(env) {
  const child = spawn(process.execPath, [MAIN], { env: { PATH: process.env.PATH, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { err += d; });
  const port = new Promise((resolve, reject) => {
    child.stdout.on('data', () => {
      const m = out.match(/^listening 127\.0\.0\.1:(\d+)$/m);
      if (m) resolve(Number(m[1]));
    });
    child.once('exit', (code) => reject(new Error(`exited ${code}: ${err}`)));
  });
  return { child, port, output: () => ({ out, err }) };
}

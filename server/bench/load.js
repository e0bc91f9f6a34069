// Load run: simulated players in four-seat rooms relaying in-match events
// through 1, 2 and 4 server processes in one run (each on its own port, on one
// Redis and one PostgreSQL started for the step), and optionally the plain
// single process without Redis ("solo", SQLite). For each step it prints the
// players, events in and deliveries out per second, the relay latency (the
// sender's emit to the receiver's handler), deliveries missing and each server
// process's resident memory, and a table of all steps at the end.
//
//   node bench/load.js [--processes 1,2,4] [--players 1500] [--rate 2]
//                      [--seconds 15] [--spread] [--workers N]
//
// --players is per server process, so each step has the same load per
// process. Without --spread a room's four players connect to one process
// (rooms spread round-robin over the processes); with it the four seats of a
// room sit on four different processes (as many as there are), the worst
// case: every event then crosses Redis twice (to the match's process, and from
// it to the others). Players are spread over client worker processes, a whole
// room in one worker, so a latency is always measured on one clock. Every
// process is started with the soft file-descriptor limit raised to the hard
// one.

import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, readFileSync } from 'node:fs';
import { tmpdir, cpus } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import Redis from 'ioredis';
import { startCluster, startServerProcess } from '../test/services/cluster.js';
import { percentile } from './percentile.js';

const SEATS = 4;
const SETUP_LIMIT_MS = 300_000;
const DRAIN_LIMIT_MS = 5_000;

// Runs a node script with the soft descriptor limit raised to the hard one.
function spawnNode(script, args, opts) {
  const cmd = 'ulimit -n "$(ulimit -Hn)" 2>/dev/null; exec "$0" "$@"';
  return spawn('sh', ['-c', cmd, process.execPath, script, ...args], opts);
}

// ---------------------------------------------------------------- worker

async function worker() {
  const { io } = await import('socket.io-client');
  let rooms = [];
  const players = [];
  let stats = null;

  const connect = (acc) => new Promise((resolve, reject) => {
    const socket = io(acc.base, { path: '/socket.io/', transports: ['websocket'], auth: { token: acc.token }, reconnection: false, forceNew: true });
    socket.once('connect', () => resolve(socket));
    socket.once('connect_error', reject);
  });
  const next = (socket, event, pred = () => true) => new Promise((resolve) => {
    const on = (arg) => { if (pred(arg)) { socket.off(event, on); resolve(arg); } };
    socket.on(event, on);
  });
  const send = (socket, event, obj) => socket.emit(event, JSON.stringify(obj));

  async function seatRoom(room) {
    const sockets = await Promise.all(room.accounts.map(connect));
    const ps = sockets.map((socket, i) => ({ socket, id: String(room.accounts[i].id), seat: i, roomId: '' }));
    for (const p of ps) send(p.socket, 'afterConnect', { user_id: p.id });
    // a bid of its own per room, so matchmaking seats exactly these four together
    const makeGame = (p) => send(p.socket, 'makeGame', { user_id: p.id, bid_amount: String(room.bid), game_type: String(SEATS) });
    const created = next(ps[0].socket, 'gameCreated');
    makeGame(ps[0]);
    await created;
    const full = ps.map((p) => next(p.socket, 'gameJoined', (r) => r.gameObject.players.length === SEATS));
    for (const p of ps.slice(1)) makeGame(p);
    const lists = await Promise.all(full);
    for (const [i, p] of ps.entries()) p.roomId = lists[i].gameObject.roomId;
    if (new Set(ps.map((p) => p.roomId)).size !== 1) throw new Error('a room was split');
    send(ps[0].socket, 'eventData', { eventCode: '174', data: '', game_id: ps[0].roomId });
    for (const p of ps) {
      p.socket.on('eventData_lisner', (e) => {
        if (!stats || e.eventCode !== '175') return;
        const sent = Number(e.data.split(';')[0]);
        if (!Number.isFinite(sent)) return;
        stats.latencies.push(performance.now() - sent);
        stats.received++;
      });
      p.socket.on('disconnect', () => { if (stats) stats.dropped++; });
    }
    players.push(...ps);
  }

  async function run({ seconds, rate }) {
    stats = { sent: 0, received: 0, dropped: 0, latencies: [] };
    const period = 1000 / rate;
    const timers = [];
    const t0 = performance.now();
    for (const p of players) {
      // spread the first sends over one period so the load is even
      timers.push(setTimeout(() => {
        const tick = () => {
          if (!p.socket.connected) return;
          send(p.socket, 'eventData', { eventCode: '175', data: `${performance.now()};bench`, game_id: p.roomId });
          stats.sent++;
        };
        tick();
        timers.push(setInterval(tick, period));
      }, Math.random() * period));
    }
    await new Promise((r) => setTimeout(r, seconds * 1000));
    for (const t of timers) clearTimeout(t);
    const elapsed = (performance.now() - t0) / 1000;
    const expected = stats.sent * (SEATS - 1);
    const drainEnd = performance.now() + DRAIN_LIMIT_MS;
    while (stats.received < expected && performance.now() < drainEnd) await new Promise((r) => setTimeout(r, 20));
    return { sent: stats.sent, received: stats.received, expected, dropped: stats.dropped, elapsed, latencies: stats.latencies };
  }

  process.on('message', async (msg) => {
    try {
      if (msg.type === 'setup') {
        ({ rooms } = msg);
        // a few rooms at a time, as players would arrive
        for (let i = 0; i < rooms.length; i += 25) await Promise.all(rooms.slice(i, i + 25).map(seatRoom));
        process.send({ type: 'ready', connected: players.filter((p) => p.socket.connected).length });
      } else if (msg.type === 'run') {
        process.send({ type: 'result', ...(await run(msg)) });
      } else if (msg.type === 'stop') {
        for (const p of players) p.socket.disconnect();
        process.disconnect();
      }
    } catch (e) {
      process.send({ type: 'failed', error: e.message });
    }
  });
}

// ---------------------------------------------------------------- main

const SERVER_ENV = {
  LOG_LEVEL: 'warn',
  // accounts are made in bulk from one address; hashing cost is not what is measured
  SCRYPT_N: '1024',
  REST_RATE: '1000000',
};

// One step's servers: `processes` server processes on a fresh Redis and
// PostgreSQL, or ('solo') one process on its own SQLite file.
async function startStep(processes, dir) {
  if (processes === 'solo') {
    const s = await startServerProcess({ ...SERVER_ENV, KESTROVA_DB: join(dir, 'bench.sqlite') }, { name: 'solo' });
    return { servers: [s], stop: () => s.stop() };
  }
  return startCluster({ processes, env: SERVER_ENV });
}

async function signUpAll(servers, count, runId) {
  const accounts = new Array(count);
  let nextIndex = 0;
  const one = async () => {
    while (nextIndex < count) {
      const i = nextIndex++;
      const { base } = servers[i % servers.length];
      const res = await fetch(`${base}/api/v1/users/auth/sign_up`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ user: { email: `bench-${runId}-${i}@example.com`, password: `bench-pass-${i}`, nick_name: `Bench ${i}` } }),
      });
      const body = await res.json();
      if (!body.token) throw new Error(`sign-up ${i} refused: ${body.error?.message}`);
      accounts[i] = { id: body.user.id, token: body.token };
    }
  };
  await Promise.all(Array.from({ length: 16 * servers.length }, one));
  return accounts;
}

const health = async (base) => (await fetch(`${base}/api/v1/health`)).json();

// Redis's own count of commands and its CPU seconds so far.
async function redisFigures(url) {
  const c = new Redis(url);
  try {
    const info = await c.info();
    const num = (name) => Number(new RegExp(`^${name}:([\\d.]+)`, 'm').exec(info)?.[1] ?? NaN);
    return { commands: num('total_commands_processed'), cpu: num('used_cpu_user') + num('used_cpu_sys'), at: performance.now() };
  } finally {
    c.disconnect();
  }
}

function rssMiB(pid) {
  try {
    const m = readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB/m);
    return m ? Math.round(Number(m[1]) / 1024) : NaN;
  } catch {
    return NaN;
  }
}

async function runStep({ processes, perProcess, rate, seconds, spread, workerCount }) {
  const dir = mkdtempSync(join(tmpdir(), 'kestrova-bench-'));
  const count = processes === 'solo' ? 1 : processes;
  const players = perProcess * count;
  const workers = [];
  let step = null;
  try {
    step = await startStep(processes, dir);
    const { servers } = step;
    const label = processes === 'solo' ? 'solo (no Redis, SQLite)' : `${count} process${count > 1 ? 'es' : ''}`;
    console.log(`\n== ${label}: ${players} players, ${rate} events/s each, ${spread ? 'rooms spread over processes' : 'a room on one process'}`);
    const t0 = performance.now();
    const accounts = await signUpAll(servers, players, Date.now().toString(36));
    const roomCount = players / SEATS;
    // seat i of room r connects to process (r + i) % n when spread, else r % n
    const rooms = Array.from({ length: roomCount }, (_, r) => ({
      bid: 1000 + r,
      accounts: accounts.slice(r * SEATS, (r + 1) * SEATS).map((a, i) => ({ ...a, base: servers[(spread ? r + i : r) % count].base })),
    }));
    console.log(`accounts: ${players} in ${((performance.now() - t0) / 1000).toFixed(1)} s`);

    const ask = (w, msg, want) => new Promise((resolve, reject) => {
      const on = (m) => {
        if (m.type === 'failed') { w.off('message', on); reject(new Error(`worker: ${m.error}`)); }
        if (m.type === want) { w.off('message', on); resolve(m); }
      };
      w.on('message', on);
      w.send(msg);
    });
    for (let i = 0; i < workerCount; i++) {
      workers.push(spawnNode(fileURLToPath(import.meta.url), ['--worker'], { stdio: ['ignore', 'inherit', 'inherit', 'ipc'] }));
    }
    const t1 = performance.now();
    const share = (i) => rooms.filter((_, r) => r % workerCount === i);
    const ready = await Promise.all(workers.map((w, i) => ask(w, { type: 'setup', rooms: share(i) }, 'ready')));
    const clientHeld = ready.reduce((n, r) => n + r.connected, 0);
    const held = async () => (await Promise.all(servers.map((s) => health(s.base)))).reduce((n, h) => n + h.connections, 0);
    const before = await held();
    console.log(`seated: ${roomCount} rooms of ${SEATS} in ${((performance.now() - t1) / 1000).toFixed(1)} s`);

    const redisBefore = step.redis ? await redisFigures(step.redis.url) : null;
    const results = await Promise.all(workers.map((w) => ask(w, { type: 'run', seconds, rate }, 'result')));
    const redisAfter = step.redis ? await redisFigures(step.redis.url) : null;
    const after = await held();
    const rss = servers.map((s) => rssMiB(s.pid));
    const sent = results.reduce((n, r) => n + r.sent, 0);
    const received = results.reduce((n, r) => n + r.received, 0);
    const expected = results.reduce((n, r) => n + r.expected, 0);
    const dropped = results.reduce((n, r) => n + r.dropped, 0);
    const elapsed = Math.max(...results.map((r) => r.elapsed));
    const lat = Float64Array.from(results.flatMap((r) => r.latencies)).sort();
    const ms = (v) => v.toFixed(2);

    const row = {
      label, players, inPerS: sent / elapsed, outPerS: received / elapsed,
      p50: percentile(lat, 50), p99: percentile(lat, 99), missing: expected - received, dropped, rss,
    };
    if (redisAfter) {
      const span = (redisAfter.at - redisBefore.at) / 1000;
      row.redis = { commandsPerS: (redisAfter.commands - redisBefore.commands) / span, cpu: (redisAfter.cpu - redisBefore.cpu) / span };
    }
    console.log(`players:            ${players} (${roomCount} rooms of ${SEATS}), ${workerCount} client processes`);
    console.log(`connections held:   ${before} on the servers before the run, ${after} after; ${clientHeld} clients connected; ${dropped} dropped during the run`);
    console.log(`events sent:        ${sent} in ${elapsed.toFixed(1)} s = ${row.inPerS.toFixed(0)} events/s`);
    console.log(`events relayed:     ${received} of ${expected} deliveries = ${row.outPerS.toFixed(0)} deliveries/s, ${row.missing} missing`);
    console.log(`relay latency:      p50 ${ms(row.p50)} ms  p90 ${ms(percentile(lat, 90))} ms  p99 ${ms(row.p99)} ms  max ${ms(lat[lat.length - 1] ?? NaN)} ms`);
    console.log(`server memory:      ${rss.map((m) => `${m} MiB`).join(', ')} resident`);
    if (row.redis) console.log(`redis:              ${row.redis.commandsPerS.toFixed(0)} commands/s, ${(row.redis.cpu * 100).toFixed(0)}% of one core`);
    return row;
  } finally {
    for (const w of workers) if (w.connected) w.send({ type: 'stop' });
    await Promise.all(workers.map((w) => (w.exitCode !== null ? null : new Promise((r) => w.once('exit', r)))));
    await step?.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}

async function main() {
  const { values: opt } = parseArgs({
    options: {
      processes: { type: 'string', default: '1,2,4' },
      players: { type: 'string', default: '1500' },
      rate: { type: 'string', default: '2' },
      seconds: { type: 'string', default: '15' },
      spread: { type: 'boolean', default: false },
      workers: { type: 'string' },
    },
  });
  const steps = opt.processes.split(',').map((x) => (x === 'solo' ? 'solo' : Number(x)));
  const perProcess = Number(opt.players);
  const rate = Number(opt.rate);
  const seconds = Number(opt.seconds);
  if (!steps.every((x) => x === 'solo' || (Number.isInteger(x) && x >= 1 && x <= 32))) throw new Error('--processes: a list of 1..32 or solo');
  if (!(perProcess >= SEATS && perProcess % SEATS === 0)) throw new Error(`--players must be a multiple of ${SEATS}`);
  if (!(rate > 0 && seconds > 0 && seconds <= 600)) throw new Error('bad --rate or --seconds');

  const abort = setTimeout(() => { console.error('bench: took too long'); process.exit(1); },
    steps.length * (SETUP_LIMIT_MS + seconds * 1000 + DRAIN_LIMIT_MS));
  abort.unref();
  const rows = [];
  for (const processes of steps) {
    const n = processes === 'solo' ? 1 : processes;
    // about one client process per server process and a half, at least two
    const workerCount = opt.workers ? Number(opt.workers) : Math.max(2, Math.min(cpus().length, Math.ceil(n * 1.5)));
    rows.push(await runStep({ processes, perProcess, rate, seconds, spread: opt.spread, workerCount }));
  }

  const base = rows.find((r) => r.label.startsWith('1 '));
  console.log('\n| server processes | players | events in/s | deliveries/s | × one process | relay p50 | relay p99 | missing | memory per process (MiB) | Redis |');
  console.log('|---|---|---|---|---|---|---|---|---|---|');
  for (const r of rows) {
    const times = base ? `${(r.inPerS / base.inPerS).toFixed(2)}×` : '';
    console.log(`| ${r.label} | ${r.players} | ${r.inPerS.toFixed(0)} | ${r.outPerS.toFixed(0)} | ${times} | ${r.p50.toFixed(2)} ms | ${r.p99.toFixed(2)} ms | ${r.missing} | ${r.rss.join(', ')} | ${r.redis ? `${(r.redis.cpu * 100).toFixed(0)}% CPU, ${(r.redis.commandsPerS / 1000).toFixed(1)}k cmd/s` : ''} |`);
  }
  if (rows.some((r) => r.missing !== 0 || r.dropped !== 0)) process.exitCode = 1;
}

if (process.argv.includes('--worker')) await worker();
else await main().catch((e) => { console.error(`bench: ${e.message}`); process.exitCode = 1; });

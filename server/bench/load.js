// Load run: N simulated players in four-seat rooms relaying in-match events
// through one server process. Prints the connections held, the events per
// second and the relay latency (sender's emit to receiver's handler).
//
//   node bench/load.js [--players 2000] [--rate 2] [--seconds 20] [--workers 4] [--server URL]
//
// Without --server it starts src/main.js on 127.0.0.1 (any free port) with a
// temporary database and stops it at the end. Players are spread over worker
// processes, a whole room in one worker, so a latency is always measured on
// one clock. Every process is started through `sh -c "ulimit -n <hard>"`, so
// the soft file-descriptor limit is no lower than the hard one allows.

import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, readFileSync } from 'node:fs';
import { tmpdir, cpus } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const HERE = dirname(fileURLToPath(import.meta.url));
const SEATS = 4;
const SETUP_LIMIT_MS = 180_000;
const DRAIN_LIMIT_MS = 5_000;

// Runs a node script with the soft descriptor limit raised to the hard one.
function spawnNode(script, args, opts) {
  const cmd = 'ulimit -n "$(ulimit -Hn)" 2>/dev/null; exec "$0" "$@"';
  return spawn('sh', ['-c', cmd, process.execPath, script, ...args], opts);
}

function percentile(sorted, p) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

// ---------------------------------------------------------------- worker

async function worker() {
  const { io } = await import('socket.io-client');
  let rooms = [];
  let base = '';
  const players = [];
  let stats = null;

  const connect = (acc) => new Promise((resolve, reject) => {
    const socket = io(base, { path: '/socket.io/', transports: ['websocket'], auth: { token: acc.token }, reconnection: false, forceNew: true });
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
        ({ rooms, base } = msg);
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

function startLocalServer(dir) {
  const child = spawnNode(join(HERE, '..', 'src', 'main.js'), [], {
    env: {
      PATH: process.env.PATH,
      PORT: '0',
      HOST: '127.0.0.1',
      KESTROVA_DB: join(dir, 'bench.sqlite'),
      LOG_LEVEL: 'warn',
      // accounts are made in bulk from one address; hashing cost is not what is measured
      SCRYPT_N: '1024',
      REST_RATE: '1000000',
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/^listening ([\d.]+):(\d+)$/m);
      if (m) resolve({ child, base: `http://${m[1]}:${m[2]}` });
    });
    child.once('exit', (code) => reject(new Error(`server exited with ${code}`)));
  });
}

async function signUpAll(base, count, runId) {
  const accounts = new Array(count);
  let nextIndex = 0;
  const one = async () => {
    while (nextIndex < count) {
      const i = nextIndex++;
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
  await Promise.all(Array.from({ length: 32 }, one));
  return accounts;
}

const health = async (base) => (await fetch(`${base}/api/v1/health`)).json();

function rssMiB(pid) {
  try {
    const m = readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB/m);
    return m ? (Number(m[1]) / 1024).toFixed(0) : '?';
  } catch {
    return '?';
  }
}

async function main() {
  const { values: opt } = parseArgs({
    options: {
      players: { type: 'string', default: '2000' },
      rate: { type: 'string', default: '2' },
      seconds: { type: 'string', default: '20' },
      workers: { type: 'string', default: String(Math.max(1, Math.min(4, cpus().length - 2))) },
      server: { type: 'string' },
    },
  });
  const players = Number(opt.players);
  const rate = Number(opt.rate);
  const seconds = Number(opt.seconds);
  const workerCount = Number(opt.workers);
  if (!(players >= SEATS && players % SEATS === 0)) throw new Error(`--players must be a multiple of ${SEATS}`);
  if (!(rate > 0 && seconds > 0 && seconds <= 600 && workerCount >= 1)) throw new Error('bad --rate, --seconds or --workers');

  const dir = mkdtempSync(join(tmpdir(), 'kestrova-bench-'));
  let server = null;
  const workers = [];
  const abort = setTimeout(() => { console.error('bench: setup took too long'); process.exit(1); }, SETUP_LIMIT_MS + seconds * 1000 + DRAIN_LIMIT_MS);
  abort.unref();
  try {
    server = opt.server ? { base: opt.server.replace(/\/+$/, '') } : await startLocalServer(dir);
    const base = server.base;
    const t0 = performance.now();
    const accounts = await signUpAll(base, players, Date.now().toString(36));
    const roomCount = players / SEATS;
    const rooms = Array.from({ length: roomCount }, (_, r) => ({ bid: 1000 + r, accounts: accounts.slice(r * SEATS, (r + 1) * SEATS) }));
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
    const ready = await Promise.all(workers.map((w, i) => ask(w, { type: 'setup', base, rooms: share(i) }, 'ready')));
    const clientHeld = ready.reduce((n, r) => n + r.connected, 0);
    const before = await health(base);
    console.log(`seated: ${roomCount} rooms of ${SEATS} in ${((performance.now() - t1) / 1000).toFixed(1)} s`);

    const results = await Promise.all(workers.map((w) => ask(w, { type: 'run', seconds, rate }, 'result')));
    const after = await health(base);
    const sent = results.reduce((n, r) => n + r.sent, 0);
    const received = results.reduce((n, r) => n + r.received, 0);
    const expected = results.reduce((n, r) => n + r.expected, 0);
    const dropped = results.reduce((n, r) => n + r.dropped, 0);
    const elapsed = Math.max(...results.map((r) => r.elapsed));
    const lat = Float64Array.from(results.flatMap((r) => r.latencies)).sort();
    const ms = (v) => v.toFixed(2);

    console.log(`players:            ${players} (${roomCount} rooms of ${SEATS}), ${workerCount} client processes`);
    console.log(`connections held:   ${before.connections} on the server before the run, ${after.connections} after; ${clientHeld} clients connected; ${dropped} dropped during the run`);
    console.log(`rooms on server:    ${after.rooms}`);
    console.log(`events sent:        ${sent} in ${elapsed.toFixed(1)} s = ${(sent / elapsed).toFixed(0)} events/s (${rate}/s per player)`);
    console.log(`events relayed:     ${received} of ${expected} deliveries = ${(received / elapsed).toFixed(0)} deliveries/s, ${expected - received} missing`);
    console.log(`relay latency:      p50 ${ms(percentile(lat, 50))} ms  p90 ${ms(percentile(lat, 90))} ms  p99 ${ms(percentile(lat, 99))} ms  max ${ms(lat[lat.length - 1] ?? NaN)} ms`);
    if (server.child) console.log(`server memory:      ${rssMiB(server.child.pid)} MiB resident`);
    if (expected !== received || dropped > 0) process.exitCode = 1;
  } finally {
    for (const w of workers) if (w.connected) w.send({ type: 'stop' });
    await Promise.all(workers.map((w) => (w.exitCode !== null ? null : new Promise((r) => w.once('exit', r)))));
    if (server?.child) {
      server.child.kill('SIGTERM');
      await new Promise((r) => (server.child.exitCode !== null ? r() : server.child.once('exit', r)));
    }
    rmSync(dir, { recursive: true, force: true });
  }
}

if (process.argv.includes('--worker')) await worker();
else await main().catch((e) => { console.error(`bench: ${e.message}`); process.exitCode = 1; });

// Relay latency of the game's Socket.IO client beside the JavaScript
// socket.io-client, in one run against one local server: for each client, two
// connections meet in a private room ("privateRoom", "joinRoom") and one
// relays "eventData" events to the other, one at a time; the latency is the
// sender's emit to the receiver's handler. Then, with --many N, the C++ client
// holds N connections in one process (two to a room, each relaying --rate
// events a second) and prints its CPU time and memory per connection.
//
//   node bench/socket-relay.js [--events 1000] [--warmup 100] [--rounds 2]
//                              [--many 500] [--seconds 20] [--rate 1]
//                              [--bench ../build/kestrova-socket-bench]
//
// The rounds alternate the two clients, so neither gets a warmer server.

import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { io } from 'socket.io-client';
import { startServerProcess } from '../test/services/cluster.js';
import { percentile } from './percentile.js';

const here = dirname(fileURLToPath(import.meta.url));
const { values: opt } = parseArgs({
  options: {
    events: { type: 'string', default: '1000' },
    warmup: { type: 'string', default: '100' },
    rounds: { type: 'string', default: '2' },
    many: { type: 'string', default: '0' },
    seconds: { type: 'string', default: '20' },
    rate: { type: 'string', default: '1' },
    bench: { type: 'string', default: join(here, '..', '..', 'build', 'kestrova-socket-bench') },
  },
});
const EVENTS = Number(opt.events);
const WARMUP = Number(opt.warmup);
const ROUNDS = Number(opt.rounds);
const MANY = Number(opt.many);
const BENCH = resolve(opt.bench);
if (!existsSync(BENCH)) {
  console.error(`no ${BENCH}: build it first (make build)`);
  process.exit(2);
}

let seq = 0;
async function signUp(base) {
  const name = `js${process.pid}x${seq++}`;
  const res = await fetch(`${base}/api/v1/users/auth/sign_up`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ user: { email: `${name}@example.com`, password: 'secret-pass-1', nick_name: name } }),
  });
  const body = await res.json();
  if (!body.token) throw new Error(`sign-up failed: ${JSON.stringify(body)}`);
  return { token: body.token, id: String(body.user.id) };
}

const once = (socket, event) => new Promise((res) => socket.once(event, res));
const send = (socket, event, obj) => socket.emit(event, JSON.stringify(obj));

async function jsRelay(base) {
  const accounts = [await signUp(base), await signUp(base)];
  const sockets = accounts.map((a) => io(base, { transports: ['websocket'], auth: { token: a.token }, forceNew: true }));
  await Promise.all(sockets.map((s) => once(s, 'connect')));
  sockets.forEach((s, i) => send(s, 'afterConnect', { user_id: accounts[i].id }));
  const created = once(sockets[0], 'gameCreated');
  send(sockets[0], 'privateRoom', { user_id: accounts[0].id, bid_amount: '100' });
  const code = (await created).gameObject.roomId;
  const joined = once(sockets[1], 'gameJoined');
  send(sockets[1], 'joinRoom', { user_id: accounts[1].id, game_id: code });
  await joined;

  const ms = [];
  let waiting = null;
  sockets[1].on('eventData_lisner', (e) => {
    if (waiting && e.data === waiting.data) waiting.done();
  });
  for (let i = 0; i < WARMUP + EVENTS; i++) {
    const data = `6;${i}`;
    const shown = new Promise((done) => { waiting = { data, done }; });
    const t0 = process.hrtime.bigint();
    send(sockets[0], 'eventData', { eventCode: '175', data, game_id: code });
    await shown;
    if (i >= WARMUP) ms.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  sockets.forEach((s) => s.close());
  const sorted = ms.sort((a, b) => a - b);
  return { client: 'JavaScript', events: ms.length, p50_ms: percentile(sorted, 50), p99_ms: percentile(sorted, 99), mean_ms: ms.reduce((a, b) => a + b, 0) / ms.length };
}

function runBench(args) {
  return new Promise((res, rej) => {
    const child = spawn(BENCH, args, { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (d) => { out += d; });
    child.once('exit', (code) => {
      const line = out.trim().split('\n').pop();
      try {
        res({ code, figures: JSON.parse(line) });
      } catch {
        rej(new Error(`kestrova-socket-bench ${args[0]} exited ${code} without figures`));
      }
    });
  });
}

const server = await startServerProcess({
  KESTROVA_DB: ':memory:', LOG_LEVEL: 'warn', SCRYPT_N: '1024',
  REST_RATE: '1000000', SOCKET_RATE: '1000000', HASH_CONCURRENCY: '8',
});
const api = `${server.base}/api/v1/`;
try {
  const rows = [];
  for (let r = 0; r < ROUNDS; r++) {
    rows.push({ round: r + 1, ...(await jsRelay(server.base)) });
    const cpp = await runBench(['relay', '--api', api, '--socket', server.base, '--events', String(EVENTS), '--warmup', String(WARMUP)]);
    if (cpp.code !== 0) throw new Error('the C++ relay failed');
    rows.push({ round: r + 1, ...cpp.figures });
  }
  console.log(`relay latency, ${EVENTS} events after ${WARMUP} of warm-up, one at a time through ${server.base}`);
  console.log('round  client       p50 ms   p99 ms   mean ms');
  for (const row of rows) {
    console.log(`${String(row.round).padEnd(6)} ${row.client.padEnd(12)} ${row.p50_ms.toFixed(3).padStart(7)}  ${row.p99_ms.toFixed(3).padStart(7)}  ${row.mean_ms.toFixed(3).padStart(8)}`);
  }
  if (MANY > 0) {
    const many = await runBench(['many', '--api', api, '--socket', server.base, '--clients', String(MANY), '--seconds', opt.seconds, '--rate', opt.rate]);
    console.log(`\nmany connections in one process (${opt.rate} event/s each, ${opt.seconds} s):`);
    for (const [k, v] of Object.entries(many.figures)) console.log(`  ${k.padEnd(32)} ${typeof v === 'number' && !Number.isInteger(v) ? v.toFixed(3) : v}`);
    if (many.code !== 0) throw new Error('the many-connections run lost events or connections');
  }
} finally {
  await server.stop();
}

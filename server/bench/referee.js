// What the referee costs the relay: in one run, half of the rooms play turns
// (rolls, moves, turn ends: every event checked by the referee) and the other
// half send chat phrases at the same pace (relayed without a check). Prints
// the relay latency of both halves, and the referee's own time per action.
// A roll is the roller's "throwDice", drawn by the server and told to every
// member: its tap-to-value time (request to the roller's own "50") is printed
// apart. `--rooms 2 --rate 20` measures one match on an idle server.
//
//   node bench/referee.js [--rooms 400] [--rate 4] [--seconds 20]
//
// Each room sends its next event once the previous one has reached all its
// other members and 1/rate s have passed, as devices wait for each other's
// turns. The server is src/main.js on 127.0.0.1 with a temporary database.

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { io } from 'socket.io-client';
import { MatchReferee } from '../src/referee.js';
import { startServerProcess } from '../test/services/cluster.js';
import { percentile } from './percentile.js';

const SEATS = 4;

function dice(seed) {
  let x = seed;
  return () => {
    x = (x * 1103515245 + 12345) % 2147483648;
    return 1 + (Math.floor(x / 65536) % 6);
  };
}

// The next turn action of a four-person match, decided on a model of it. A
// roll (`roll` given) is the referee's own draw in the referee alone; on the
// server it is asked for ('dice') and the model takes the value that comes.
function nextAction(model, roll) {
  const s = model.native.state();
  const id = model.ids[s.seat];
  if (s.phase === 'roll') {
    if (!roll) return { id, code: 'dice', seat: s.seat };
    model.native.act(0, s.seat, roll());
    return { id, code: '50' };
  }
  if (s.phase === 'choose') {
    const pawn = [0, 1, 2, 3].find((p) => model.native.act(1, s.seat, p, s.roll) === null);
    return { id, code: '51', data: `${pawn};${s.seat};${s.roll}` };
  }
  model.check(id, '172', String(s.seat));
  return { id, code: '172', data: String(s.seat) };
}

// The referee alone: whole random four-seat matches, time per action.
function refereeAlone(matches) {
  let actions = 0;
  const t0 = performance.now();
  for (let m = 0; m < matches; m++) {
    const model = new MatchReferee({ userIds: ['1', '2', '3', '4'], modes: [0, 1, 2] });
    const roll = dice(m + 1);
    for (let k = 0; k < 20000 && !model.decided(); k++) {
      nextAction(model, roll);
      actions++;
    }
  }
  return { actions, us: ((performance.now() - t0) * 1000) / actions };
}

async function player(base, i, runId) {
  const res = await fetch(`${base}/api/v1/users/auth/sign_up`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ user: { email: `ref-${runId}-${i}@example.com`, password: `bench-pass-${i}`, nick_name: `Bench ${i}` } }),
  });
  const body = await res.json();
  if (!body.token) throw new Error(`sign-up refused: ${body.error?.message}`);
  const socket = io(base, { path: '/socket.io/', transports: ['websocket'], auth: { token: body.token }, reconnection: false, forceNew: true });
  await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('connect_error', reject); });
  return { id: String(body.user.id), socket };
}

const send = (p, event, obj) => p.socket.emit(event, JSON.stringify(obj));
const next = (p, event, pred = () => true) => new Promise((resolve) => {
  const on = (arg) => { if (pred(arg)) { p.socket.off(event, on); resolve(arg); } };
  p.socket.on(event, on);
});

async function seatRoom(base, r, runId, refereed) {
  const ps = [];
  for (let i = 0; i < SEATS; i++) ps.push(await player(base, r * SEATS + i, runId));
  const bid = String(1000 + r);
  const created = next(ps[0], 'gameCreated');
  send(ps[0], 'makeGame', { user_id: ps[0].id, bid_amount: bid, game_type: String(SEATS) });
  const roomId = (await created).gameObject.roomId;
  const full = next(ps[0], 'gameJoined', (x) => x.gameObject.players.length === SEATS);
  for (const p of ps.slice(1)) send(p, 'makeGame', { user_id: p.id, bid_amount: bid, game_type: String(SEATS) });
  await full;
  const started = ps.slice(1).map((p) => next(p, 'eventData_lisner', (e) => e.eventCode === '174'));
  send(ps[0], 'eventData', { eventCode: '174', data: '', game_id: roomId });
  await Promise.all(started);
  const model = refereed ? new MatchReferee({ userIds: ps.map((p) => p.id), modes: [0] }) : null;
  return { ps, roomId, model, rolls: 0, refereed, byId: new Map(ps.map((p) => [p.id, p])) };
}

// One room's paced loop until `until`; pushes latencies (ms) into `lat`, and
// the rollers' tap-to-value times into `tap`.
async function play(room, rate, until, lat, counts, tap) {
  let k = 0;
  while (performance.now() < until && !(room.model?.decided())) {
    const a = room.model ? nextAction(room.model, null) : { id: room.ps[k % SEATS].id, code: '175', data: `phrase ${k};Bench` };
    k++;
    const from = room.byId.get(a.id);
    const dieNumber = a.code === 'dice' ? room.rolls++ : null;
    const die = new RegExp(`^([1-6]);${a.seat};${dieNumber}$`);
    const wanted = (e) => (a.code === 'dice' ? e.eventCode === '50' && die.test(e.data) : e.eventCode === a.code && e.data === a.data);
    const hearing = a.code === 'dice' ? room.ps : room.ps.filter((p) => p !== from);
    const got = hearing.map((p) => next(p, 'eventData_lisner', wanted).then((e) => ({ p, at: performance.now(), e })));
    const t0 = performance.now();
    if (a.code === 'dice') send(from, 'throwDice', { user_id: a.id, game_id: room.roomId, dice_number: String(dieNumber) });
    else send(from, 'eventData', { eventCode: a.code, data: a.data, game_id: room.roomId });
    const timeout = new Promise((resolve) => setTimeout(() => resolve('lost'), 5000));
    const arrivals = await Promise.race([Promise.all(got), timeout]);
    if (arrivals === 'lost') { counts.lost++; return; }
    for (const { p, at } of arrivals) (p === from ? tap : lat).push(at - t0);
    if (a.code === 'dice') room.model.native.act(0, a.seat, Number(die.exec(arrivals[0].e.data)[1]));
    counts.events++;
    const wait = t0 + 1000 / rate - performance.now();
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
  }
}

async function main() {
  const { values: opt } = parseArgs({ options: {
    rooms: { type: 'string', default: '400' }, rate: { type: 'string', default: '4' }, seconds: { type: 'string', default: '20' },
  } });
  const roomCount = Number(opt.rooms);
  const rate = Number(opt.rate);
  const seconds = Number(opt.seconds);
  if (!(roomCount >= 2 && rate > 0 && seconds > 0 && seconds <= 600)) throw new Error('bad --rooms, --rate or --seconds');

  const alone = refereeAlone(200);
  console.log(`referee alone:      ${alone.us.toFixed(2)} µs per action (${alone.actions} rolls, moves and turn ends of 200 whole four-seat matches under every mode; a move is found by trying the pawns in order)`);

  const dir = mkdtempSync(join(tmpdir(), 'kestrova-bench-'));
  // the embedded engines only, whatever this shell names
  const server = await startServerProcess({
    KESTROVA_DB: join(dir, 'bench.sqlite'), DATABASE_URL: '', REDIS_URL: '', LOG_LEVEL: 'warn', SCRYPT_N: '1024', REST_RATE: '1000000',
  }, { name: 'referee-bench' });
  try {
    const runId = Date.now().toString(36);
    const rooms = [];
    for (let r = 0; r < roomCount; r += 20) {
      rooms.push(...(await Promise.all(Array.from({ length: Math.min(20, roomCount - r) }, (_, i) => seatRoom(server.base, r + i, runId, (r + i) % 2 === 0)))));
    }
    console.log(`seated:             ${roomCount} rooms of ${SEATS}, half playing refereed turns, half sending chat phrases`);
    const lat = { on: [], off: [] };
    const tap = [];
    const counts = { on: { events: 0, lost: 0 }, off: { events: 0, lost: 0 } };
    const until = performance.now() + seconds * 1000;
    await Promise.all(rooms.map((room) => {
      const side = room.refereed ? 'on' : 'off';
      // start spread over one period, so the load is even
      return new Promise((resolve) => setTimeout(resolve, Math.random() * (1000 / rate)))
        .then(() => play(room, rate, until, lat[side], counts[side], tap));
    }));
    const ms = (v) => v.toFixed(2);
    for (const side of ['on', 'off']) {
      const l = Float64Array.from(lat[side]).sort();
      console.log(`referee ${side.padEnd(3)} relay:  ${counts[side].events} events (${(counts[side].events / seconds).toFixed(0)}/s), ${counts[side].lost} lost; `
        + `p50 ${ms(percentile(l, 50))} ms  p90 ${ms(percentile(l, 90))} ms  p99 ${ms(percentile(l, 99))} ms`);
    }
    const t = Float64Array.from(tap).sort();
    console.log(`tap to value:       ${t.length} rolls drawn by the server; p50 ${ms(percentile(t, 50))} ms  p90 ${ms(percentile(t, 90))} ms  p99 ${ms(percentile(t, 99))} ms`);
    for (const room of rooms) for (const p of room.ps) p.socket.disconnect();
  } finally {
    await server.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}

await main().catch((e) => { console.error(`bench: ${e.message}`); process.exitCode = 1; });

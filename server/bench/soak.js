// Soak under chaos: a deployment of several server processes on one Redis and
// one PostgreSQL (both started here in a temporary folder, on 127.0.0.1) with
// matches in play, while a scripted loop restarts Redis (it keeps nothing on
// disk), restarts PostgreSQL, stops a process with SIGTERM, kills one with -9
// and pauses one (SIGSTOP) past its time-to-live, in turn. A stopped or killed
// process is replaced by a new one. At the end every process is stopped, one
// more is started to close what the dead left open, and an audit of the
// ledger proves every coin:
//
//   - the sum of all balances is the initial coins minus the bids plus the
//     prizes and refunds minus the purchases, and so is every balance;
//   - every match is closed, and by one closing step only;
//   - every paying member of every match was paid a place, refunded (its
//     match closed for its process), or left it (a leave or the end of its
//     connection, which the bench records);
//   - every match the bench played to its end pays each member the place the
//     rules gave it.
//
//   node bench/soak.js [--processes 4] [--minutes 3] [--tables 12]
//                      [--players 64] [--every 6]
//
// --tables matches are played at once, by --players players in all;
// --every seconds pass between two chaos steps. Bounded: at most 8
// processes, 15 minutes, 64 tables and 256 players. Exit code 1 when the audit
// finds anything wrong.

import { parseArgs } from 'node:util';
import pg from 'pg';
import { startServerProcess } from '../test/services/cluster.js';
import { startPostgres, postgresMissing } from '../test/services/postgres.js';
import { startRedis, redisMissing } from '../test/services/redis.js';
import { api, connectPlayer, signUp } from '../test/helpers.js';
import { playMatch, BOT_TABLES } from '../test/matches.js';

const { values } = parseArgs({
  options: {
    processes: { type: 'string', default: '4' },
    minutes: { type: 'string', default: '3' },
    tables: { type: 'string', default: '12' },
    players: { type: 'string', default: '64' },
    every: { type: 'string', default: '6' },
  },
});
const bounded = (name, min, max) => {
  const v = Number(values[name]);
  if (!Number.isFinite(v) || v < min || v > max) {
    console.error(`--${name} must lie between ${min} and ${max}`);
    process.exit(2);
  }
  return v;
};
const PROCESSES = bounded('processes', 2, 8);
const RUN_MS = bounded('minutes', 0.5, 15) * 60_000;
const TABLES = bounded('tables', 1, 64);
const PLAYERS = bounded('players', 4, 256);
const EVERY_MS = bounded('every', 2, 60) * 1000;
if (PLAYERS < TABLES * 2) {
  console.error('--players must be at least twice --tables');
  process.exit(2);
}
for (const missing of [redisMissing(), postgresMissing()]) {
  if (missing) {
    console.error(missing);
    process.exit(2);
  }
}

const INITIAL = 100000;
const TTL_MS = 3000;
const PRICE = 300;
// an attempt still running this long after the end is cut off
const FINISH_MS = 30_000;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const within = (promise, ms, what) => {
  let timer;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`no ${what} within ${ms} ms`)), ms); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
};
const pick = (list) => list[Math.floor(Math.random() * list.length)];
const t0 = Date.now();
const clock = () => `${((Date.now() - t0) / 1000).toFixed(1)}s`;

// ---------------------------------------------------------------- deployment

const [redis, postgres] = await Promise.all([startRedis(), startPostgres()]);
const databaseUrl = await postgres.createDatabase('soak');
const env = {
  REDIS_URL: redis.url, DATABASE_URL: databaseUrl, PROCESS_TTL_MS: String(TTL_MS), INITIAL_COINS: String(INITIAL),
  SCRYPT_N: '1024', REST_RATE: '100000', SOCKET_RATE: '100000', LOG_LEVEL: 'info',
};

// what the processes logged that the audit and the figures need
const closings = new Map(); // match id -> closing lines
const logCounts = new Map();
const count = (map, key, by = 1) => map.set(key, (map.get(key) ?? 0) + by);
// the lines naming a room, to show the story of a match the audit finds wrong
const roomLines = [];
const onLine = (name, line) => {
  if (roomLines.length < 2_000_000) roomLines.push(`${name} ${line}`);
  const closing = / (match settled|open match closed) .*match=(\d+)/.exec(line);
  if (closing) count(closings, closing[2]);
  const level = / (warn|error) ([^=]*?)( \w+=|$)/.exec(line);
  if (level) count(logCounts, `${level[1]} ${level[2]}`);
};

const figures = { crashes: 0, attempts: 0, started: 0, completed: 0, broken: new Map(), purchases: 0, purchaseUnknown: 0 };
let serial = 0;
const servers = [];
const live = () => servers.filter((s) => !s.gone && !s.paused);
const launch = async () => {
  const s = await startServerProcess(env, { name: `server${++serial}`, onLine });
  servers.push(s);
  s.child.once('exit', (code, signal) => {
    s.gone = true;
    if (s.stopping) return;
    figures.crashes++;
    console.log(`${clock()} ${s.name} exited by itself (${code ?? signal}):\n  ${s.lines.slice(-8).join('\n  ')}`);
  });
  return s;
};
// a stop the bench asked for
const stop = (s, signal) => {
  s.stopping = true;
  return s.stop(signal);
};
await Promise.all(Array.from({ length: PROCESSES }, launch));
const pg0 = () => { const c = new pg.Client({ connectionString: databaseUrl }); c.on('error', () => {}); return c; };

// ---------------------------------------------------------------- players

const players = [];
for (let i = 0; i < PLAYERS; i++) {
  const acc = await signUp(servers[i % servers.length].base, `soak${i}@example.com`, `Soak${i}`);
  players.push({ id: String(acc.user.id), token: acc.token, spent: 0 });
}
const idle = [...players];
const waitIdle = async (k) => {
  while (idle.length < k) await sleep(20);
  return idle.splice(0, k);
};

// What the bench saw of each match, by room: its members, who left or lost
// the connection, and, for one played to its end, the rules' places.
const seen = new Map();
let attemptNo = 0;
let ending = false;

async function playTable() {
  const seats = Math.random() < 0.5 ? 2 : 4;
  const persons = seats === 2 ? 2 : 2 + Math.floor(Math.random() * 3);
  const bots = seats - persons;
  const bid = 10 + (++attemptNo);
  const who = await waitIdle(persons);
  const members = [];
  let room = null;
  figures.attempts++;
  try {
    for (const p of who) {
      const base = pick(live()).base;
      // a connection the server drops before it is taken never says so
      const c = await within(connectPlayer(base, p.token), 5000, 'connect');
      const m = Object.assign(c, { id: p.id });
      members.push(m);
      c.socket.on('disconnect', () => { if (room) seen.get(room)?.left.add(p.id); });
    }
    const ask = (m) => m.send('makeGame', { user_id: m.id, bid_amount: String(bid), game_type: String(seats) });
    ask(members[0]);
    room = (await members[0].inbox.wait('gameCreated', () => true, 5000)).gameObject.roomId;
    const record = { members: members.map((m) => m.id), left: new Set(), places: null };
    seen.set(room, record);
    for (const [i, m] of members.entries()) {
      if (i === 0) continue;
      ask(m);
      await members[0].inbox.wait('gameJoined', (r) => r.gameObject.players.length === i + 1, 5000);
    }
    // the server draws the bots' table itself (whatever the owner sends) and
    // sends it to every member, the owner too: the match is played on that one
    let botTable = '';
    if (bots > 0) {
      members[0].send('eventData', { eventCode: '173', data: BOT_TABLES.fast, game_id: room });
      botTable = (await members[0].inbox.wait('eventData_lisner', (e) => e.eventCode === '173', 5000)).data;
    }
    members[0].send('eventData', { eventCode: '174', data: '', game_id: room });
    for (const m of members.slice(1)) await m.inbox.wait('eventData_lisner', (e) => e.eventCode === '174', 5000);
    figures.started++;
    const order = members.map((_, i) => i).sort(() => Math.random() - 0.5);
    const leaves = Math.random() < 0.25 ? [{ member: 1 + Math.floor(Math.random() * (persons - 1)), atStep: Math.floor(Math.random() * 300) }] : [];
    // a leave is recorded as the member sends it
    for (const l of leaves) {
      const m = members[l.member];
      const send = m.send;
      m.send = (event, obj) => {
        if (event === 'leaveGame') record.left.add(m.id);
        send(event, obj);
      };
    }
    const r = await playMatch({ room, members, botCount: bots, botTable, order, leaves, until: () => ending && Date.now() > deadline + FINISH_MS });
    if (!(ending && Date.now() > deadline + FINISH_MS)) {
      const present = members.filter((m) => !record.left.has(m.id));
      for (const m of present) await m.inbox.wait('gameCompleted', () => true, 10000);
      record.places = new Map(members.map((m, i) => [m.id, r.placeOf(i)]));
      figures.completed++;
    }
  } catch (e) {
    const why = e.message.replace(/; got .*/, '').replace(/[0-9a-f-]{36}|\d+/g, '#').slice(0, 80);
    count(figures.broken, why);
    // not straight back at a process that has just refused (a database outage)
    await sleep(200);
  } finally {
    for (const m of members) {
      if (room && m.socket.connected) seen.get(room)?.left.add(m.id);
      m.socket.disconnect();
    }
    idle.push(...who);
  }
}

// A purchase at a quiet moment, so that its outcome is known: the dearest
// thing it can afford out of the cheapest price, read back from the answer.
async function purchase() {
  const p = pick(players);
  const base = pick(live()).base;
  try {
    const me = await api(base, 'GET', 'users/auth/me', { headers: { Authorization: p.token } });
    const coins = me.json?.user?.coins;
    if (typeof coins !== 'number' || coins < PRICE) return;
    const put = await api(base, 'PUT', 'users/auth/update_profile', { headers: { Authorization: p.token }, body: { user: { coins: String(coins - PRICE) } } });
    if (put.json?.user?.coins === coins - PRICE) {
      p.spent += PRICE;
      figures.purchases++;
    } else if (!put.json?.error) figures.purchaseUnknown++;
  } catch {
    figures.purchaseUnknown++;
  }
}

// ---------------------------------------------------------------- chaos

const deadline = Date.now() + RUN_MS;
const chaos = new Map();
const ACTIONS = {
  'restart Redis': () => redis.restart({ downMs: 1000 }),
  'restart PostgreSQL': async () => {
    await postgres.down();
    await sleep(2000);
    await postgres.up();
  },
  'SIGTERM a process': async () => {
    await stop(pick(live()), 'SIGTERM');
    await launch();
  },
  'kill -9 a process': async () => {
    await stop(pick(live()), 'SIGKILL');
    await launch();
  },
  'SIGSTOP a process past its time-to-live': async () => {
    const s = pick(live());
    s.paused = true;
    process.kill(s.pid, 'SIGSTOP');
    await sleep(TTL_MS * 1.6);
    process.kill(s.pid, 'SIGCONT');
    s.paused = false;
  },
};

async function chaosLoop() {
  const names = Object.keys(ACTIONS);
  for (let i = 0; Date.now() < deadline; i++) {
    await sleep(EVERY_MS);
    if (Date.now() >= deadline) break;
    await purchase();
    const name = names[i % names.length];
    console.log(`${clock()} ${new Date().toISOString()} ${name}`);
    await ACTIONS[name]();
    count(chaos, name);
  }
}

console.log(`soak: ${PROCESSES} processes, ${TABLES} tables at once, ${PLAYERS} players, ${RUN_MS / 60000} min, a chaos step every ${EVERY_MS / 1000} s`);
const tables = Array.from({ length: TABLES }, async () => {
  while (Date.now() < deadline) await playTable();
});
await chaosLoop();
ending = true;
await Promise.all(tables);
console.log(`${clock()} play ended; stopping every process`);

// Every process stops cleanly; one more then closes the matches of those that
// died (their heartbeats have expired by then).
await Promise.all(servers.map((s) => stop(s, 'SIGTERM')));
await sleep(TTL_MS + 500);
const last = await launch();
await sleep(1000);
await stop(last, 'SIGTERM');

// ---------------------------------------------------------------- audit

const db = pg0();
await db.connect();
const q = async (sql, params) => (await db.query(sql, params)).rows;
const problems = [];
const users = await q('SELECT id, coins FROM users');
const rows = await q(`SELECT mm.match_id, mm.user_id, mm.paid, mm.place, mm.prize, mm.refund, mm.departed,
                             m.bid, m.room_id, m.recovered, m.settled_at IS NOT NULL AS settled
                      FROM match_members mm JOIN matches m ON m.id = mm.match_id`);
const matches = await q('SELECT id, settled_at IS NOT NULL AS settled, recovered FROM matches');
const house = await q('SELECT COALESCE(SUM(amount), 0) AS taken FROM house_places');

const n = (v) => Number(v);
const bids = rows.filter((r) => r.paid === 1).reduce((s, r) => s + n(r.bid), 0);
const prizes = rows.reduce((s, r) => s + n(r.prize), 0);
const refunds = rows.reduce((s, r) => s + n(r.refund), 0);
const purchases = players.reduce((s, p) => s + p.spent, 0);
const total = users.reduce((s, u) => s + n(u.coins), 0);
const expected = users.length * INITIAL - bids + prizes + refunds - purchases;
if (total !== expected) problems.push(`sum of balances ${total} ≠ ${expected}`);

const byUser = new Map(users.map((u) => [String(u.id), INITIAL]));
for (const r of rows) {
  if (r.paid === 1) byUser.set(String(r.user_id), byUser.get(String(r.user_id)) - n(r.bid) + n(r.prize) + n(r.refund));
}
for (const p of players) byUser.set(p.id, byUser.get(p.id) - p.spent);
const wrongUsers = users.filter((u) => byUser.get(String(u.id)) !== n(u.coins));
if (wrongUsers.length) problems.push(`${wrongUsers.length} balances differ from their ledger, e.g. user ${wrongUsers[0].id}: ${wrongUsers[0].coins} ≠ ${byUser.get(String(wrongUsers[0].id))}`);

const open = matches.filter((m) => !m.settled);
if (open.length) problems.push(`${open.length} matches never closed`);
const twice = matches.filter((m) => (closings.get(String(m.id)) ?? 0) > 1);
if (twice.length) problems.push(`${twice.length} matches closed more than once`);
const unlogged = matches.filter((m) => !closings.has(String(m.id))).length;

const kinds = { paid: 0, refunded: 0, forfeit: 0, unpaid: 0 };
for (const r of rows) {
  const record = seen.get(r.room_id);
  if (r.paid !== 1) kinds.unpaid++;
  else if (r.place !== null) kinds.paid++;
  else if (r.departed === 1) {
    kinds.forfeit++;
    if (record && !record.left.has(String(r.user_id))) problems.push(`user ${r.user_id} forfeit match ${r.match_id} while still in it`);
  } else if (r.recovered === 1) kinds.refunded++;
  else problems.push(`user ${r.user_id} neither paid, refunded nor gone in match ${r.match_id}`);
  // a match played to its end pays the places the rules gave
  if (record?.places && r.paid === 1) {
    const place = record.places.get(String(r.user_id)) ?? 0;
    if (place > 0 && r.place !== place) problems.push(`user ${r.user_id} placed ${place} in match ${r.match_id}, written ${r.place}${r.recovered ? ' (closed as abandoned)' : ''}`);
  }
}
await db.end();
await Promise.all([redis.stop(), postgres.stop()]);

const line = (k, v) => console.log(`${k.padEnd(34)} ${v}`);
console.log('\n# soak audit');
line('run', `${(RUN_MS / 60000).toFixed(1)} min, ${serial} server processes started in all, ${figures.crashes} exited by themselves`);
line('chaos steps', [...chaos].map(([k, v]) => `${k} ×${v}`).join(', '));
line('table attempts', `${figures.attempts} (${figures.started} started, ${figures.completed} played to the end)`);
line('matches in the ledger', `${matches.length} (${matches.filter((m) => m.recovered === 1).length} closed as abandoned)`);
line('members', `${rows.length}: ${kinds.paid} paid a place, ${kinds.refunded} refunded, ${kinds.forfeit} left (forfeit), ${kinds.unpaid} unpaid`);
line('players', `${users.length} × ${INITIAL} initial coins`);
line('bids taken', bids);
line('prizes paid', prizes);
line('refunds', refunds);
line('purchases', `${purchases} (${figures.purchases} × ${PRICE}; ${figures.purchaseUnknown} of unknown outcome)`);
line('house places took', n(house[0].taken));
line('sum of balances', `${total} (expected ${expected}: ${total === expected ? 'balanced to the coin' : 'OFF'})`);
line('balances checked one by one', `${users.length - wrongUsers.length} of ${users.length} match their ledger`);
line('matches closed', `${matches.length - open.length} of ${matches.length}, none twice (${unlogged} closing lines lost with killed processes)`);
console.log('\nbroken attempts (chaos cut them short):');
for (const [why, k] of [...figures.broken].sort((a, b) => b[1] - a[1]).slice(0, 8)) console.log(`  ${String(k).padStart(4)} ${why}`);
console.log('\nwarnings and errors logged by the servers:');
for (const [what, k] of [...logCounts].sort((a, b) => b[1] - a[1]).slice(0, 12)) console.log(`  ${String(k).padStart(5)} ${what}`);
console.log(problems.length ? `\nAUDIT FAILED:\n  ${problems.slice(0, 20).join('\n  ')}` : '\naudit: every coin accounted for');
for (const room of [...new Set(problems.map((p) => /match (\d+)/.exec(p)?.[1]).filter(Boolean))].slice(0, 3)
  .map((id) => rows.find((r) => String(r.match_id) === id)?.room_id)) {
  console.log(`\nwhat the servers logged of room ${room}:`);
  const story = roomLines.filter((x) => x.includes(room));
  const from = story[0]?.split(' ')[1] ?? '';
  const to = story.at(-1)?.split(' ')[1] ?? '';
  for (const l of roomLines.filter((x) => x.includes(room) || (x.split(' ')[1] >= from && x.split(' ')[1] <= to && !/ room=| deferred /.test(x)))) console.log(`  ${l}`);
}
process.exit(problems.length ? 1 : 0);

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { once } from 'node:events';
import { newPlayer, profile, backendEnv, startTestServer, spawnServer, BACKEND } from './helpers.js';
import { playMatch } from './matches.js';

// A server process killed with -9 in the middle of matches, then started
// again on the same database: every open match is closed once, the bids
// coming back to the members still playing, or the match settled where every
// place is known. With Redis the dead process's seats are freed by the next
// process's reaper, and it closes the matches left without players.

const COINS = 10000;

async function kill9(s) {
  s.child.kill('SIGKILL');
  if (s.child.exitCode === null && s.child.signalCode === null) await once(s.child, 'exit');
}

// Players on the server at base, seated at one table and its match started.
async function startedTable(base, tag, count, bid) {
  const ps = [];
  for (let i = 0; i < count; i++) ps.push(await newPlayer(base, `${tag}${i}@example.com`, `${tag}${i}`));
  // The first to be seated owns the table and is the one whose start counts:
  // the others ask only once the owner's table exists, since requests from
  // different connections are taken in the order they reach the server.
  const ask = (p) => p.send('makeGame', { user_id: p.id, bid_amount: String(bid), game_type: String(count === 2 ? 2 : 4) });
  ask(ps[0]);
  const room = (await ps[0].inbox.wait('gameCreated')).gameObject.roomId;
  for (const p of ps.slice(1)) ask(p);
  if (count > 1) await ps[0].inbox.wait('gameJoined', (r) => r.gameObject.players.length === count);
  const table = { ps, room };
  // count === 3 leaves one seat of the four free; bots take it
  if (count === 3) act(table, 0, '173', '1,2,3;2,2,2');
  act(table, 0, '174');
  await synced(table, 0);
  return table;
}

function act(table, i, eventCode, data = '') {
  table.ps[i].send('eventData', { eventCode, data, game_id: table.room });
}

// resolves once the server has handled everything player i sent before
async function synced(table, i, peerIndex = i === 0 ? 1 : 0) {
  const mark = `sync-${i}-${Math.random()}`;
  act(table, i, '175', mark);
  const peer = table.ps[peerIndex];
  if (peer) await peer.inbox.wait('eventData_lisner', (e) => e.data === mark, 5000);
}

const coinsOf = async (base, p) => (await profile(base, p.token)).coins;

async function waitForCoins(base, ps, expected, ms = 8000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const got = await Promise.all(ps.map((p) => coinsOf(base, p)));
    if (JSON.stringify(got) === JSON.stringify(expected) || Date.now() > deadline) return got;
    await new Promise((r) => setTimeout(r, 100));
  }
}

// What is played before the kill, and every member's coins after the restart
// (which places are paid, and what a match closed with all places paid does,
// is in ledger.test.js).
const CASES = [
  { name: 'two players, nobody finished: both bids come back', count: 2, bid: 500, leave: [], coins: [COINS, COINS] },
  {
    name: 'three players and a bot, one left: the two still playing get their bids back, the leaver forfeits',
    count: 3, bid: 500, leave: [2], coins: [COINS, COINS, COINS - 500],
  },
  {
    name: 'four players, two left: the two still playing get their bids back',
    count: 4, bid: 900, leave: [0, 3], coins: [COINS - 900, COINS, COINS, COINS - 900],
  },
];

test('matches open when the server is killed are closed at the next start, once', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'kestrova-kill-'));
  const env = {
    PORT: '0', KESTROVA_DB: join(dir, 'k.sqlite'), SCRYPT_N: '1024', INITIAL_COINS: String(COINS),
    REST_RATE: '1000', SOCKET_RATE: '1000', PROCESS_TTL_MS: '300', ...(await backendEnv()),
  };
  let s = spawnServer(env);
  try {
    let base = `http://127.0.0.1:${await s.port}`;
    const tables = [];
    for (const [i, c] of CASES.entries()) {
      const table = await startedTable(base, `k${i}x`, c.count, c.bid);
      const [from, to] = [0, 1, 2, 3].filter((k) => k < c.count && !c.leave.includes(k));
      for (const who of c.leave) {
        const { id } = table.ps[who];
        table.ps[who].send('leaveGame', { game_id: table.room, user_id: id });
        // the forfeit is written before the others are told of the departure
        await table.ps[from].inbox.wait('playerDisconnected', (e) => e.user_id === id, 5000);
      }
      await synced(table, from, to);
      tables.push(table);
    }
    // the bids are held by the open matches
    assert.deepEqual(await Promise.all(tables[0].ps.map((p) => coinsOf(base, p))), [COINS - 500, COINS - 500]);
    await kill9(s);
    for (const table of tables) for (const p of table.ps) p.socket.disconnect();

    s = spawnServer(env);
    base = `http://127.0.0.1:${await s.port}`;
    for (const [i, c] of CASES.entries()) {
      assert.deepEqual(await waitForCoins(base, tables[i].ps, c.coins), c.coins, c.name);
    }
    // nothing is paid twice: a further restart changes no balance
    await kill9(s);
    s = spawnServer(env);
    base = `http://127.0.0.1:${await s.port}`;
    await new Promise((r) => setTimeout(r, 800));
    for (const [i, c] of CASES.entries()) {
      assert.deepEqual(await Promise.all(tables[i].ps.map((p) => coinsOf(base, p))), c.coins, `${c.name} (after another restart)`);
    }
  } finally {
    await kill9(s);
    rmSync(dir, { recursive: true, force: true });
  }
});

// Resolves once the server's standard error holds a line matching re.
async function logged(s, re, ms = 8000) {
  const deadline = Date.now() + ms;
  while (!re.test(s.output().err)) {
    assert.ok(Date.now() < deadline, `no log line ${re} within ${ms} ms`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const soloEnv = async (dir) => ({
  PORT: '0', KESTROVA_DB: join(dir, 'k.sqlite'), SCRYPT_N: '1024', INITIAL_COINS: String(COINS),
  REST_RATE: '1000', SOCKET_RATE: '100000', PROCESS_TTL_MS: '300', ...(await backendEnv()),
});

test('a clean stop (SIGTERM) mid-match gives back every bid still in play, as a crash does', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'kestrova-stop-'));
  const env = await soloEnv(dir);
  let s = spawnServer(env);
  try {
    let base = `http://127.0.0.1:${await s.port}`;
    const table = await startedTable(base, 'stop', 4, 400);
    const [leaver] = table.ps.slice(3);
    leaver.send('leaveGame', { game_id: table.room, user_id: leaver.id });
    await table.ps[0].inbox.wait('playerDisconnected', (e) => e.user_id === leaver.id, 5000);
    s.child.kill('SIGTERM');
    const [code] = await once(s.child, 'exit');
    assert.equal(code, 0);
    // not decided by the order the connections happened to be dropped in
    assert.deepEqual(table.ps.map((p) => p.inbox.all('playerDisconnected').length), [1, 1, 1, 0], 'nobody is told of a departure');
    assert.doesNotMatch(s.output().err, /failed/);
    for (const p of table.ps) p.socket.disconnect();
    s = spawnServer(env);
    base = `http://127.0.0.1:${await s.port}`;
    assert.deepEqual(await Promise.all(table.ps.map((p) => coinsOf(base, p))), [COINS, COINS, COINS, COINS - 400]);
  } finally {
    await kill9(s);
    rmSync(dir, { recursive: true, force: true });
  }
});

test('killed after a bot took the first place: the members get back only what the bot left of the pot', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'kestrova-bots-'));
  const env = await soloEnv(dir);
  let s = spawnServer(env);
  const bid = 300;
  try {
    let base = `http://127.0.0.1:${await s.port}`;
    // The server in its own process draws the dice and the bots' table: the
    // members play matches until a bot is first (about every other one); each
    // new pair of accounts starts with a full balance.
    const botFirst = /place taken[^\n]* seat=bot place=1 /;
    let ps;
    for (let tries = 0; !botFirst.test(s.output().err); tries++) {
      assert.ok(tries < 12, 'a bot never took the first place');
      ps = [await newPlayer(base, `bt${tries}a@example.com`, 'bta'), await newPlayer(base, `bt${tries}b@example.com`, 'btb')];
      ps[0].send('makeGame', { user_id: ps[0].id, bid_amount: String(bid), game_type: '4' });
      const room = (await ps[0].inbox.wait('gameCreated')).gameObject.roomId;
      ps[1].send('makeGame', { user_id: ps[1].id, bid_amount: String(bid), game_type: '4' });
      await ps[0].inbox.wait('gameJoined', (r) => r.gameObject.players.length === 2);
      const table = { ps, room };
      act(table, 0, '173');
      const botTable = (await ps[0].inbox.wait('eventData_lisner', (e) => e.eventCode === '173')).data;
      act(table, 0, '174');
      await synced(table, 0);
      await playMatch({ room, members: ps, botCount: 2, botTable, order: [0], until: () => botFirst.test(s.output().err) });
    }
    await kill9(s);
    for (const p of ps) p.socket.disconnect();
    s = spawnServer(env);
    base = `http://127.0.0.1:${await s.port}`;
    await logged(s, /open match closed/);
    // The pot is 4 × bid (two of them the house's) and the bot took 3 × bid:
    // what the members get back, as a second place or as refunds, is the one
    // bid left, not each member's bid.
    const back = (await Promise.all(ps.map((p) => coinsOf(base, p)))).reduce((n, c) => n + c - (COINS - bid), 0);
    assert.equal(back, bid);
  } finally {
    await kill9(s);
    rmSync(dir, { recursive: true, force: true });
  }
});

test('with Redis, the matches a process killed -9 ran are refunded by another process; one run elsewhere goes on', {
  skip: !(BACKEND.redis && BACKEND.postgres) && 'needs the Redis and PostgreSQL of the shared pass',
}, async () => {
  const survivor = await startTestServer({ PROCESS_TTL_MS: '300', INITIAL_COINS: String(COINS) });
  const victim = spawnServer({
    PORT: '0', SCRYPT_N: '1024', INITIAL_COINS: String(COINS), REST_RATE: '1000', SOCKET_RATE: '1000', PROCESS_TTL_MS: '300',
    DATABASE_URL: survivor.config.databaseUrl,
    REDIS_URL: survivor.config.redisUrl, REDIS_PREFIX: survivor.config.redisPrefix,
  });
  const onVictim = (base, email) => newPlayer(base, email, email.split('@')[0]);
  const onSurvivor = (email) => survivor.player(email);
  // the owner (first of ps) opens the table and starts it: its process runs the match
  const mixed = async (ps, bid) => {
    ps[0].send('makeGame', { user_id: ps[0].id, bid_amount: String(bid), game_type: '2' });
    await ps[0].inbox.wait('gameCreated');
    ps[1].send('makeGame', { user_id: ps[1].id, bid_amount: String(bid), game_type: '2' });
    const joined = await ps[0].inbox.wait('gameJoined', (r) => r.gameObject.players.length === 2);
    const table = { ps, room: joined.gameObject.roomId };
    act(table, 0, '174');
    await synced(table, 0);
    return table;
  };
  try {
    const vBase = `http://127.0.0.1:${await victim.port}`;
    // both members on the victim
    const gone = await startedTable(vBase, 'gone', 2, 700);
    // run by the victim, one member on each process
    const homeGone = await mixed([await onVictim(vBase, 'ha@example.com'), await onSurvivor('hb@example.com')], 800);
    // run by the survivor, one member on each process
    const goesOn = await mixed([await onSurvivor('qa@example.com'), await onVictim(vBase, 'qb@example.com')], 900);

    await kill9(victim);
    for (const p of [...gone.ps, homeGone.ps[0], goesOn.ps[1]]) p.socket.disconnect();
    const base = survivor.base;
    assert.deepEqual(await waitForCoins(base, gone.ps, [COINS, COINS]), [COINS, COINS], 'all on the victim: refunded');
    assert.deepEqual(await waitForCoins(base, homeGone.ps, [COINS, COINS]), [COINS, COINS], 'run by the victim: refunded');
    // the survivor's match goes on: its member hears of the drop, which forfeits
    await goesOn.ps[0].inbox.wait('playerDisconnected', (e) => e.user_id === goesOn.ps[1].id, 5000);
    assert.equal(await coinsOf(base, goesOn.ps[1]), COINS - 900);
    const open = await survivor.server.db.get('SELECT recovered FROM matches WHERE room_id = ?', [goesOn.room]);
    assert.equal(open.recovered, 0);
  } finally {
    await kill9(victim);
    await survivor.close();
  }
});

test('on PostgreSQL without Redis, a starting process closes the matches of a killed one and leaves a live one\'s alone', {
  skip: !BACKEND.postgres && 'needs the PostgreSQL of the shared pass',
}, async () => {
  const { DATABASE_URL } = await backendEnv();
  const env = { PORT: '0', SCRYPT_N: '1024', INITIAL_COINS: String(COINS), REST_RATE: '1000', SOCKET_RATE: '1000', DATABASE_URL };
  const [dead, live] = [spawnServer(env), spawnServer(env)];
  let next = null;
  try {
    const [deadBase, liveBase] = [`http://127.0.0.1:${await dead.port}`, `http://127.0.0.1:${await live.port}`];
    const lost = await startedTable(deadBase, 'pgdead', 2, 600);
    const played = await startedTable(liveBase, 'pglive', 2, 600);
    await kill9(dead);
    for (const p of lost.ps) p.socket.disconnect();
    next = spawnServer(env);
    const base = `http://127.0.0.1:${await next.port}`;
    assert.deepEqual(await waitForCoins(base, lost.ps, [COINS, COINS]), [COINS, COINS]);
    // the live process's match is still under way
    assert.deepEqual(await Promise.all(played.ps.map((p) => coinsOf(base, p))), [COINS - 600, COINS - 600]);
    act(played, 0, '175', 'still here');
    await played.ps[1].inbox.wait('eventData_lisner', (e) => e.data === 'still here');
    for (const p of played.ps) p.socket.disconnect();
  } finally {
    await Promise.all([kill9(dead), kill9(live), next && kill9(next)]);
  }
});

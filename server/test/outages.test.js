import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import pg from 'pg';
import { api, closed, connectPlayer, newPlayer, stillOpen, startTestServer, BACKEND } from './helpers.js';
import { playMatch } from './matches.js';
import { startServerProcess } from './services/cluster.js';
import { startPostgres } from './services/postgres.js';
import { startRedis } from './services/redis.js';

// Stops and outages on a deployment of several processes: a clean stop of
// one process, a process paused past its time-to-live, a Redis restart that
// loses every room, PostgreSQL going away mid-match. No coin may be lost or
// misplaced, and no player left in a match nobody runs without being told.
// These cases restart and pause the engines they started themselves; they
// run in the shared pass of `npm test`, where those engines are known to run.

const START = 10000;

describe('stops and outages', { skip: !(BACKEND.redis && BACKEND.postgres) && 'runs in the shared pass (Redis and PostgreSQL)' }, () => {
  let redis;
  let postgres;
  let dbs = 0;
  let n = 0;
  before(async () => { [redis, postgres] = await Promise.all([startRedis(), startPostgres()]); });
  after(async () => { await Promise.all([redis?.stop(), postgres?.stop()]); });

  // Settings of one deployment: its own database and key prefix.
  const deployment = async (ttlMs = 30000) => {
    const name = `outage${++dbs}`;
    return {
      REDIS_URL: redis.url, REDIS_PREFIX: `${name}:`, DATABASE_URL: await postgres.createDatabase(name),
      PROCESS_TTL_MS: String(ttlMs), INITIAL_COINS: String(START), SOCKET_RATE: '100000',
    };
  };
  const spawned = (env) => startServerProcess({ ...env, SCRYPT_N: '1024', REST_RATE: '1000', LOG_LEVEL: 'info' }, { name: 'victim' });
  const player = async (base) => {
    const p = await newPlayer(base, `o${++n}@example.com`, `O${n}`);
    p.send('afterConnect', { user_id: p.id });
    return p;
  };
  const ledger = async (env) => {
    const c = new pg.Client({ connectionString: env.DATABASE_URL });
    await c.connect();
    return c;
  };
  const coins = async (db, ps) => {
    const { rows } = await db.query('SELECT id, coins FROM users WHERE id = ANY($1::bigint[])', [ps.map((p) => p.id)]);
    const by = new Map(rows.map((r) => [String(r.id), Number(r.coins)]));
    return ps.map((p) => by.get(p.id));
  };
  const until = async (fn, what, ms = 5000) => {
    const deadline = Date.now() + ms;
    while (!(await fn())) {
      assert.ok(Date.now() < deadline, what);
      await new Promise((r) => setTimeout(r, 25));
    }
  };
  // A table of the players, the first its owner, started by the owner: the
  // owner's process runs its match.
  const started = async (ps, bid, seats = ps.length) => {
    const ask = (p) => p.send('makeGame', { user_id: p.id, bid_amount: String(bid), game_type: String(seats) });
    ask(ps[0]);
    const room = (await ps[0].inbox.wait('gameCreated')).gameObject.roomId;
    for (const p of ps.slice(1)) ask(p);
    for (const p of ps) await p.inbox.wait('gameJoined', (r) => r.gameObject.players.length === ps.length, 5000);
    ps[0].send('eventData', { eventCode: '174', data: '', game_id: room });
    for (const p of ps.slice(1)) await p.inbox.wait('eventData_lisner', (e) => e.eventCode === '174', 5000);
    return room;
  };
  const chat = async (from, to, room, text) => {
    from.send('eventData', { eventCode: '175', data: text, game_id: room });
    await to.inbox.wait('eventData_lisner', (e) => e.data === text, 5000);
  };

  test('a clean stop of one process ends only its own connections, and writes their departures first', async () => {
    const env = await deployment();
    const survivor = await startTestServer(env);
    const victim = await spawned(env);
    const db = await ledger(env);
    try {
      // one table all on the survivor, one run by the survivor with a member on the victim
      const local = [await survivor.player(`s${++n}@example.com`), await survivor.player(`s${++n}@example.com`)];
      const mixed = [await survivor.player(`s${++n}@example.com`), await player(victim.base)];
      const localRoom = await started(local, 400);
      const mixedRoom = await started(mixed, 500);
      await victim.stop('SIGTERM');
      assert.equal(victim.child.exitCode, 0);
      // the survivor's members stay, hear of the one departure, and play on
      await mixed[0].inbox.wait('playerDisconnected', (e) => e.user_id === mixed[1].id, 5000);
      await Promise.all([...local, mixed[0]].map((p) => stillOpen(p.socket, 300)));
      await chat(local[0], local[1], localRoom, 'still here');
      const { rows } = await db.query('SELECT departed FROM match_members mm JOIN matches m ON m.id = mm.match_id WHERE m.room_id = $1 AND user_id = $2', [mixedRoom, mixed[1].id]);
      assert.deepEqual(rows, [{ departed: 1 }], 'the departure is written: the bid is forfeit');
      assert.deepEqual(victim.lines.filter((l) => / (warn|error) /.test(l)), [], 'nothing failed on the way out');
    } finally {
      await victim.stop('SIGKILL');
      await db.end();
      await survivor.close();
    }
  });

  test('a stop ends the matches its process runs: every bid still in play comes back, members elsewhere are told at once', async () => {
    const env = await deployment();
    const survivor = await startTestServer(env);
    const victim = await spawned(env);
    const db = await ledger(env);
    try {
      // run by the victim: its owner there, one member on the survivor
      const ps = [await player(victim.base), await survivor.player(`s${++n}@example.com`)];
      const room = await started(ps, 700);
      assert.deepEqual(await coins(db, ps), [START - 700, START - 700]);
      // long before the reaper (30 s time-to-live) or the sweep would
      const told = closed(ps[1].socket, 3000);
      await victim.stop('SIGTERM');
      assert.equal(await told, 'io server disconnect', 'the member elsewhere is told');
      assert.deepEqual(await coins(db, ps), [START, START], 'both bids came back');
      const { rows } = await db.query('SELECT recovered, settled_at IS NOT NULL AS settled FROM matches WHERE room_id = $1', [room]);
      assert.deepEqual(rows, [{ recovered: 1, settled: true }]);
    } finally {
      await victim.stop('SIGKILL');
      await db.end();
      await survivor.close();
    }
  });

  test('a place reached while PostgreSQL is down is paid once it is back, once', async () => {
    const env = await deployment();
    const t = await startTestServer(env);
    const db = await ledger(env);
    try {
      const ps = [await t.player(`p${++n}@example.com`), await t.player(`p${++n}@example.com`)];
      const room = await started(ps, 500);
      await db.end();
      await postgres.down();
      const r = await playMatch({ t, room, members: ps, order: [1, 0] });
      assert.deepEqual([r.placeOf(0), r.placeOf(1)], [2, 1]);
      await new Promise((res) => setTimeout(res, 500));
      await postgres.up();
      for (const p of ps) await p.inbox.wait('gameCompleted', () => true, 10000);
      const again = await ledger(env);
      try {
        assert.deepEqual(await coins(again, ps), [START - 500, START + 500], 'the winner takes 2 × bid');
        const { rows } = await again.query('SELECT mm.place, mm.prize FROM match_members mm JOIN matches m ON m.id = mm.match_id WHERE m.room_id = $1 ORDER BY mm.place', [room]);
        assert.deepEqual(rows.map((x) => [x.place, Number(x.prize)]), [[1, 1000], [2, 0]]);
        assert.ok(t.logs.some((l) => l.includes('ledger step deferred')), 'the outage was met');
      } finally {
        await again.end();
      }
    } finally {
      await postgres.up();
      await t.close();
    }
  });

  test('a start while PostgreSQL is down is no start: the owner is told, the table starts once it is back', async () => {
    const env = await deployment();
    const t = await startTestServer(env);
    try {
      const ps = [await t.player(`q${++n}@example.com`), await t.player(`q${++n}@example.com`)];
      const ask = (p) => p.send('makeGame', { user_id: p.id, bid_amount: '600', game_type: '2' });
      ask(ps[0]);
      const room = (await ps[0].inbox.wait('gameCreated')).gameObject.roomId;
      ask(ps[1]);
      await ps[0].inbox.wait('gameJoined', (r) => r.gameObject.players.length === 2);
      await postgres.down();
      ps[0].send('eventData', { eventCode: '174', data: '', game_id: room });
      assert.equal(await closed(ps[0].socket, 5000), 'io server disconnect', 'the owner, whose device went into the match, is told');
      await ps[1].inbox.wait('playerDisconnected', (e) => e.user_id === ps[0].id, 5000);
      assert.equal(ps[1].inbox.all('eventData_lisner').length, 0, 'the start was not relayed');
      await postgres.up();
      // the owner comes back to the same table, which the other member now owns and starts
      const back = await t.connect(ps[0].token);
      back.send('makeGame', { user_id: ps[0].id, bid_amount: '600', game_type: '2' });
      const joined = await back.inbox.wait('gameJoined');
      assert.equal(joined.gameObject.roomId, room);
      ps[1].send('eventData', { eventCode: '174', data: '', game_id: room });
      await back.inbox.wait('eventData_lisner', (e) => e.eventCode === '174');
      for (const p of ps) assert.equal((await t.profile(p)).coins, START - 600);
    } finally {
      await postgres.up();
      await t.close();
    }
  });

  test('/health names each store: a database outage is 503, and a sign-in then gets an error answer it can show', async () => {
    const env = await deployment();
    const t = await startTestServer(env);
    try {
      const up = await t.api('GET', 'health');
      assert.equal(up.status, 200);
      assert.deepEqual(up.json.stores, { database: 'ok', redis: 'ok' });
      await t.signUp('h@example.com', 'H');
      await postgres.down();
      const down = await t.api('GET', 'health');
      assert.equal(down.status, 503);
      assert.equal(down.json.status, 'unavailable');
      assert.deepEqual(down.json.stores, { database: 'unreachable', redis: 'ok' });
      const signIn = await t.api('POST', 'users/auth/sign_in', { body: { user: { email: 'h@example.com', password: 'secret1' } } });
      assert.equal(signIn.status, 200, 'the client shows only a normal answer');
      assert.equal(signIn.json.error.code, 503);
      assert.match(signIn.json.error.reason, /try again/);
      await postgres.up();
      await until(async () => (await t.api('GET', 'health')).status === 200, 'healthy again');
    } finally {
      await postgres.up();
      await t.close();
    }
  });

  test('a Redis restart that loses every room: the matches running end with a notice and their bids come back, then play goes on', async () => {
    const env = await deployment(900);
    const [a, b] = [await startTestServer(env), await startTestServer(env)];
    const db = await ledger(env);
    try {
      const ps = [await a.player(`r${++n}@example.com`), await b.player(`r${++n}@example.com`)];
      const room = await started(ps, 800);
      const ids = async () => Promise.all([a, b].map(async (t) => (await t.api('GET', 'health')).json.process.id));
      const before = await ids();
      const told = ps.map((p) => closed(p.socket, 5000));
      await redis.restart({ downMs: 500 });
      for (const reason of await Promise.all(told)) assert.equal(reason, 'io server disconnect', 'each member is told');
      // both processes have noticed (and go on under new ids) before the players come back
      await until(async () => (await ids()).every((id, i) => id && id !== before[i]), 'both processes start over');
      await until(async () => (await coins(db, ps)).every((c) => c === START), 'both bids came back');
      const { rows } = await db.query('SELECT recovered FROM matches WHERE room_id = $1', [room]);
      assert.deepEqual(rows, [{ recovered: 1 }]);
      // a new table across both processes plays as before
      const qs = [await a.connect(ps[0].token), await b.connect(ps[1].token)];
      Object.assign(qs[0], { id: ps[0].id });
      Object.assign(qs[1], { id: ps[1].id });
      const next = await started(qs, 100);
      await chat(qs[1], qs[0], next, 'after the restart');
      await chat(qs[0], qs[1], next, 'both ways');
      assert.deepEqual(await coins(db, ps), [START - 100, START - 100]);
    } finally {
      await db.end();
      await a.close();
      await b.close();
    }
  });

  test('a process paused past its time-to-live ends its connections when it wakes and goes on under a new id', async () => {
    const env = await deployment(600);
    const survivor = await startTestServer(env);
    const victim = await spawned(env);
    try {
      // a player waiting at a table of the victim's
      const p = await player(victim.base);
      p.send('makeGame', { user_id: p.id, bid_amount: '100', game_type: '2' });
      await p.inbox.wait('gameCreated');
      const health = async (base) => (await api(base, 'GET', 'health')).json;
      const before = (await health(victim.base)).process.id;
      process.kill(victim.pid, 'SIGSTOP');
      try {
        await until(() => survivor.logs.some((l) => l.includes('process gone, seats freed')), 'the paused process is reaped', 5000);
      } finally {
        process.kill(victim.pid, 'SIGCONT');
      }
      assert.equal(await closed(p.socket, 3000), 'io server disconnect', 'its player is told and can reconnect');
      const now = await health(victim.base);
      assert.notEqual(now.process.id, before);
      await until(async () => (await health(survivor.base)).deployment.processes === 2, 'it counts again, under its new id');
      // and it serves again
      const q = await connectPlayer(victim.base, p.token);
      q.send('makeGame', { user_id: p.id, bid_amount: '100', game_type: '2' });
      await q.inbox.wait('gameCreated');
      q.socket.disconnect();
    } finally {
      await victim.stop('SIGKILL');
      await survivor.close();
    }
  });
});

import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import pg from 'pg';
import { startTestServer, BACKEND } from './helpers.js';

// A departure is written as its match's, whenever and wherever it comes:
// the bid of a member who leaves unplaced is forfeit, the others are paid by
// the referee's places; a stop ends every match it runs, refunded. Each case
// holds a row of the ledger with a transaction of its own, so that a step
// waits at the moment that matters (PostgreSQL's row locks: the shared pass).

const START = 10000;
const BID = 1000;
const until = async (fn, what, ms = 5000) => {
  const deadline = Date.now() + ms;
  while (!(await fn())) {
    assert.ok(Date.now() < deadline, what);
    await new Promise((r) => setTimeout(r, 20));
  }
};

describe('departures and a stop while the ledger is written', {
  skip: !(BACKEND.redis && BACKEND.postgres) && 'needs the Redis and PostgreSQL of the shared pass',
}, () => {
  let a;
  let b;
  let db;
  let n = 0;
  before(async () => {
    a = await startTestServer({ INITIAL_COINS: String(START), SOCKET_RATE: '100000' });
    b = await startTestServer({
      INITIAL_COINS: String(START), SOCKET_RATE: '100000',
      DATABASE_URL: a.config.databaseUrl, REDIS_URL: a.config.redisUrl, REDIS_PREFIX: a.config.redisPrefix,
    });
    db = new pg.Client({ connectionString: a.config.databaseUrl });
    await db.connect();
  });
  after(async () => {
    await db?.end();
    await b?.close();
    await a?.close();
  });

  // A row of the ledger held by another transaction, so that the steps
  // written meanwhile wait; released by `release()`.
  const hold = async (sql, params, url = a.config.databaseUrl) => {
    const lock = new pg.Client({ connectionString: url });
    await lock.connect();
    await lock.query('BEGIN');
    await lock.query(sql, params);
    return () => lock.end();
  };
  const waiting = async (client = db) => (await client.query(
    "SELECT 1 FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'",
  )).rows.length > 0;
  const ledgerOf = async (room, first) => (await db.query(
    `SELECT mm.user_id, mm.paid, mm.place, mm.prize, mm.departed, m.recovered, m.settled_at IS NOT NULL AS settled
     FROM match_members mm JOIN matches m ON m.id = mm.match_id WHERE m.room_id = $1 ORDER BY mm.user_id = $2 DESC`,
    [room, first],
  )).rows.map((r) => ({ ...r, user_id: String(r.user_id), prize: Number(r.prize) }));

  // The room and match id of the start are read by the other process from
  // the store, where the id is set only once the bids are taken: the start
  // is held there by a lock on the leaver's balance.
  const cases = [
    { name: 'by leaveGame', go: (p) => p.send('leaveGame', { game_id: p.room, user_id: p.id }) },
    { name: 'by a lost connection', go: (p) => p.socket.disconnect() },
  ];
  for (const c of cases) {
    test(`${c.name}: the bid is forfeit and the one left wins the pot`, async () => {
      const owner = await a.player(`d${++n}@example.com`);
      const leaver = await b.player(`d${++n}@example.com`);
      owner.send('makeGame', { user_id: owner.id, bid_amount: String(BID), game_type: '2' });
      const room = (await owner.inbox.wait('gameCreated')).gameObject.roomId;
      leaver.send('makeGame', { user_id: leaver.id, bid_amount: String(BID), game_type: '2' });
      await owner.inbox.wait('gameJoined', (r) => r.gameObject.players.length === 2);

      const release = await hold('SELECT id FROM users WHERE id = $1 FOR UPDATE', [leaver.id]);
      try {
        owner.send('eventData', { eventCode: '174', data: '', game_id: room });
        await until(() => waiting(), 'the start waits for the lock');
        c.go(Object.assign(leaver, { room }));
        await until(() => b.logs.some((l) => l.includes('left room') && l.includes(`user=${leaver.id}`)), 'the departure taken');
        // time for it to reach the match's process
        await new Promise((r) => setTimeout(r, 300));
      } finally {
        await release();
      }

      await owner.inbox.wait('gameCompleted', () => true, 5000);
      assert.deepEqual(await ledgerOf(room, owner.id), [
        { user_id: owner.id, paid: 1, place: 1, prize: 2 * BID, departed: 0, recovered: 0, settled: true },
        { user_id: leaver.id, paid: 1, place: null, prize: 0, departed: 1, recovered: 0, settled: true },
      ]);
      assert.equal((await a.profile(owner)).coins, START + BID);
      assert.equal((await a.profile(leaver)).coins, START - BID);
    });
  }

  // The last two departures give the winner its place while the first is
  // still being written; the winner leaves before that place is: it is paid
  // all the same.
  test('a member placed while the ledger writes a step, who leaves before the place is written, keeps the prize', async () => {
    const owner = await a.player(`d${++n}@example.com`);
    const [winner, leaver] = [await b.player(`d${++n}@example.com`), await b.player(`d${++n}@example.com`)];
    const ps = [owner, winner, leaver];
    const ask = (p) => p.send('makeGame', { user_id: p.id, bid_amount: String(BID), game_type: '4' });
    ask(owner);
    const room = (await owner.inbox.wait('gameCreated')).gameObject.roomId;
    ask(winner);
    ask(leaver);
    await owner.inbox.wait('gameJoined', (r) => r.gameObject.players.length === 3);
    owner.send('eventData', { eventCode: '174', data: '', game_id: room });
    await winner.inbox.wait('eventData_lisner', (e) => e.eventCode === '174', 5000);
    const { rows: [match] } = await db.query('SELECT id FROM matches WHERE room_id = $1', [room]);
    const left = (t, p) => until(() => t.logs.some((l) => l.includes('left room') && l.includes(`user=${p.id}`)), 'the departure taken');

    const release = await hold('SELECT id FROM matches WHERE id = $1 FOR UPDATE', [match.id]);
    try {
      leaver.send('leaveGame', { game_id: room, user_id: leaver.id });
      await until(() => waiting(), 'the first departure waits for the ledger');
      owner.send('leaveGame', { game_id: room, user_id: owner.id });
      await left(a, owner);
      winner.send('leaveGame', { game_id: room, user_id: winner.id });
      await left(b, winner);
      // time for it to reach the match's process
      await new Promise((r) => setTimeout(r, 300));
    } finally {
      await release();
    }

    await until(async () => (await ledgerOf(room, winner.id)).every((m) => m.settled), 'the match settled');
    const rows = await ledgerOf(room, winner.id);
    assert.deepEqual(rows[0], { user_id: winner.id, paid: 1, place: 1, prize: 2 * BID, departed: 0, recovered: 0, settled: true });
    assert.deepEqual(rows.slice(1).map((r) => [r.place, r.departed]), [[null, 1], [null, 1]]);
    assert.deepEqual(await Promise.all(ps.map(async (p) => (await a.profile(p)).coins)), [START - BID, START + BID, START - BID]);
  });

  test('a clean stop while a start is written ends that match with the others: every bid comes back', async () => {
    const c = await startTestServer({ INITIAL_COINS: String(START), SOCKET_RATE: '100000' });
    const cdb = new pg.Client({ connectionString: c.config.databaseUrl });
    await cdb.connect();
    let closing = null;
    try {
      const ps = [await c.player(`d${++n}@example.com`), await c.player(`d${++n}@example.com`)];
      ps[0].send('makeGame', { user_id: ps[0].id, bid_amount: String(BID), game_type: '2' });
      const room = (await ps[0].inbox.wait('gameCreated')).gameObject.roomId;
      ps[1].send('makeGame', { user_id: ps[1].id, bid_amount: String(BID), game_type: '2' });
      await ps[0].inbox.wait('gameJoined', (r) => r.gameObject.players.length === 2);
      const release = await hold('SELECT id FROM users WHERE id = $1 FOR UPDATE', [ps[1].id], c.config.databaseUrl);
      try {
        ps[0].send('eventData', { eventCode: '174', data: '', game_id: room });
        await until(() => waiting(cdb), 'the start waits for the lock');
        closing = c.close();
        // time for the stop to end what it knows of
        await new Promise((r) => setTimeout(r, 300));
      } finally {
        await release();
      }
      await closing;
      const { rows } = await cdb.query(
        `SELECT mm.paid, mm.place, mm.refund, mm.departed, m.recovered
         FROM match_members mm JOIN matches m ON m.id = mm.match_id WHERE m.room_id = $1`, [room],
      );
      const refunded = { paid: 1, place: null, refund: BID, departed: 0, recovered: 1 };
      assert.deepEqual(rows.map((r) => ({ ...r, refund: Number(r.refund) })), [refunded, refunded]);
      const coins = await cdb.query('SELECT coins FROM users WHERE id = ANY($1::bigint[])', [ps.map((p) => p.id)]);
      assert.deepEqual(coins.rows.map((r) => Number(r.coins)), [START, START]);
    } finally {
      await cdb.end();
      await (closing ?? c.close());
    }
  });
});

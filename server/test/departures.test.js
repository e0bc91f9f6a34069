import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import pg from 'pg';
import { startTestServer, BACKEND } from './helpers.js';

// A departure is written as its match's, whenever and wherever it comes:
// the bid of a member who leaves unplaced is forfeit, the others are paid by
// the referee's places.

const START = 10000;
const BID = 1000;
const until = async (fn, what, ms = 5000) => {
  const deadline = Date.now() + ms;
  while (!(await fn())) {
    assert.ok(Date.now() < deadline, what);
    await new Promise((r) => setTimeout(r, 20));
  }
};

describe('a member who leaves while the start is written, on another process', {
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

      const lock = new pg.Client({ connectionString: a.config.databaseUrl });
      await lock.connect();
      try {
        await lock.query('BEGIN');
        await lock.query('SELECT id FROM users WHERE id = $1 FOR UPDATE', [leaver.id]);
        owner.send('eventData', { eventCode: '174', data: '', game_id: room });
        const held = async () => (await db.query(
          "SELECT 1 FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'",
        )).rows.length > 0;
        await until(held, 'the start waits for the lock');
        c.go(Object.assign(leaver, { room }));
        await until(() => b.logs.some((l) => l.includes('left room') && l.includes(`user=${leaver.id}`)), 'the departure taken');
        // time for it to reach the match's process
        await new Promise((r) => setTimeout(r, 300));
      } finally {
        await lock.end();
      }

      await owner.inbox.wait('gameCompleted', () => true, 5000);
      const { rows } = await db.query(
        `SELECT mm.user_id, mm.paid, mm.place, mm.prize, mm.departed, m.recovered, m.settled_at IS NOT NULL AS settled
         FROM match_members mm JOIN matches m ON m.id = mm.match_id WHERE m.room_id = $1 ORDER BY mm.user_id = $2 DESC`,
        [room, owner.id],
      );
      assert.deepEqual(rows.map((r) => ({ ...r, user_id: String(r.user_id), prize: Number(r.prize) })), [
        { user_id: owner.id, paid: 1, place: 1, prize: 2 * BID, departed: 0, recovered: 0, settled: true },
        { user_id: leaver.id, paid: 1, place: null, prize: 0, departed: 1, recovered: 0, settled: true },
      ]);
      assert.equal((await a.profile(owner)).coins, START + BID);
      assert.equal((await a.profile(leaver)).coins, START - BID);
    });
  }
});

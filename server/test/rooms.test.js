import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import Redis from 'ioredis';
import { MemoryRoomStore, CODE_ALPHABET, CODE_LENGTH } from '../src/rooms.js';
import { RedisRoomStore } from '../src/rooms-redis.js';
import { startRedis, redisMissing } from './services/redis.js';

// One contract, two stores: every case runs against the in-memory store and
// against the Redis store on a throwaway redis-server.

const missing = redisMissing();
if (missing) console.log(`# Redis store cases skipped: ${missing}`);

const member = (userId, socketId = `s${userId}`) => ({ userId, socketId, detail: { id: userId, nick_name: `N${userId}` } });
const userIds = (room) => room.members.map((m) => m.userId);

let redis = null;
let prefixes = 0;
const clients = [];
const redisStore = (opts = {}) => {
  const client = new Redis(redis.url);
  clients.push(client);
  return Object.assign(new RedisRoomStore(client, { prefix: `t${++prefixes}:`, ...opts }), { client });
};

before(async () => { if (!missing) redis = await startRedis(); });
after(async () => {
  for (const c of clients) c.disconnect();
  await redis?.stop();
});

const kinds = [
  ['memory', () => new MemoryRoomStore()],
  ['redis', () => redisStore()],
];

for (const [kind, make] of kinds) {
  describe(`room store: ${kind}`, { skip: (kind === 'redis' && missing) || false }, () => {
    test('random tables: oldest waiting table first, same bid and seats only, full and started tables leave the queue', async () => {
      const s = make();
      const a = await s.seatRandom({ bid: 500, seats: 2, member: member(1) });
      assert.equal(a.created, true);
      assert.equal(a.left, null);
      const other = await s.seatRandom({ bid: 500, seats: 4, member: member(2) });
      const b = await s.seatRandom({ bid: 600, seats: 2, member: member(3) });
      assert.notEqual(other.room.id, a.room.id);
      assert.notEqual(b.room.id, a.room.id);
      const c = await s.seatRandom({ bid: 500, seats: 2, member: member(4) });
      assert.equal(c.created, false);
      assert.equal(c.room.id, a.room.id);
      assert.deepEqual(userIds(c.room), [1, 4], 'owner first');
      // full: a fifth opens a new one; two waiting tables fill oldest first
      const d = await s.seatRandom({ bid: 500, seats: 2, member: member(5) });
      const e = await s.seatRandom({ bid: 500, seats: 2, member: member(6) });
      assert.equal(d.created, true);
      assert.equal(e.room.id, d.room.id);
      const f = await s.seatRandom({ bid: 500, seats: 2, member: member(7) });
      const g = await s.seatRandom({ bid: 500, seats: 2, member: member(8) });
      assert.equal(g.created, false);
      assert.equal(g.room.id, f.room.id);
      // a started table takes no one, even with a free seat
      assert.equal(await s.claimStart(other.room.id, 9), null, 'only the owner starts');
      const started = await s.claimStart(other.room.id, 2);
      assert.equal(started.started, true);
      assert.equal(await s.claimStart(other.room.id, 2), null, 'only the first start counts');
      const h = await s.seatRandom({ bid: 500, seats: 4, member: member(10) });
      assert.equal(h.created, true);
      // closed for bots: no one else
      await s.close(h.room.id, 10);
      assert.equal((await s.seatRandom({ bid: 500, seats: 4, member: member(11) })).created, true);
      assert.equal((await s.get(h.room.id)).closed, true);
    });

    test('a start undone (its bids could not be taken): the table takes players and a start again; one with its match stays', async () => {
      const s = make();
      const r = await s.seatRandom({ bid: 700, seats: 4, member: member(1) });
      assert.ok(await s.claimStart(r.room.id, 1));
      await s.unclaimStart(r.room.id);
      const back = await s.get(r.room.id);
      assert.equal(back.started, false);
      assert.equal(back.home ?? null, null, 'no process runs it');
      const joined = await s.seatRandom({ bid: 700, seats: 4, member: member(2) });
      assert.equal(joined.room.id, r.room.id, 'offered again');
      assert.ok(await s.claimStart(r.room.id, 1));
      await s.setMatch(r.room.id, 42);
      await s.unclaimStart(r.room.id);
      assert.equal((await s.get(r.room.id)).started, true, 'a match under way is never undone');
    });

    test('leaving: the seat is offered again, the last one out removes the room, a stale connection leaves nothing', async () => {
      const s = make();
      const a = await s.seatRandom({ bid: 700, seats: 2, member: member(1) });
      await s.seatRandom({ bid: 700, seats: 2, member: member(2) });
      assert.equal(await s.leave(a.room.id, 2, 'not-its-socket'), null);
      assert.equal(await s.leave('no-such-room', 2, 's2'), null);
      const left = await s.leave(a.room.id, 2, 's2');
      assert.deepEqual(userIds(left.room), [1]);
      assert.equal(left.member.userId, 2);
      assert.equal(left.removed, false);
      assert.equal(left.wasStarted, false);
      assert.equal(await s.roomOf(2), null);
      const again = await s.seatRandom({ bid: 700, seats: 2, member: member(3) });
      assert.equal(again.room.id, a.room.id);
      // seating elsewhere leaves the old room first and says so
      const moved = await s.seatRandom({ bid: 800, seats: 2, member: member(3) });
      assert.equal(moved.left.room.id, a.room.id);
      assert.equal(moved.left.member.userId, 3);
      assert.equal(await s.roomOf(3), moved.room.id);
      const last = await s.leave(a.room.id, 1, 's1');
      assert.equal(last.removed, true);
      assert.deepEqual(last.room.members, []);
      assert.equal(await s.get(a.room.id), null);
      assert.equal(await s.count(), 1);
      // the removed room is gone from the queue too
      assert.equal((await s.seatRandom({ bid: 700, seats: 2, member: member(4) })).created, true);
    });

    test('private rooms: a typeable code, four seats, no joining once started, a returning user keeps the seat', async () => {
      const s = make();
      const p = await s.createPrivate({ bid: 2000, member: member(1) });
      assert.equal(p.room.id.length, CODE_LENGTH);
      assert.ok([...p.room.id].every((ch) => CODE_ALPHABET.includes(ch)));
      assert.equal(p.room.seats, 4);
      assert.equal(await s.joinPrivate('ZZZZ9999', member(2)), null);
      for (const id of [2, 3, 4]) assert.ok(await s.joinPrivate(p.room.id, member(id)));
      assert.equal(await s.joinPrivate(p.room.id, member(5)), null, 'full');
      const back = await s.joinPrivate(p.room.id, member(3, 'new-socket'));
      assert.equal(back.previousSocketId, 's3');
      assert.deepEqual(userIds(back.room), [1, 2, 3, 4]);
      assert.equal(back.room.members[2].socketId, 'new-socket');
      assert.equal(await s.leave(p.room.id, 3, 's3'), null, 'the old connection no longer holds the seat');
      await s.leave(p.room.id, 4, 's4');
      await s.claimStart(p.room.id, 1);
      assert.equal(await s.joinPrivate(p.room.id, member(5)), null, 'started');
      await s.setMatch(p.room.id, 42);
      assert.equal((await s.get(p.room.id)).matchId, 42);
      // a random table is not joinable by its id
      const r = await s.seatRandom({ bid: 500, seats: 4, member: member(6) });
      assert.equal(await s.joinPrivate(r.room.id, member(7)), null);
    });

    test('game modes: random tables seat only equal modes, a table without one only others without; private rooms keep theirs', async () => {
      const s = make();
      const open = async (mode, id) => s.seatRandom({ bid: 500, seats: 2, mode, member: member(id) });
      const quick = await open(2, 1);
      assert.equal(quick.room.mode, 2);
      const classic = await open(0, 2);
      const none = await open(null, 3);
      assert.equal(classic.created && none.created, true, 'no table of another mode is joined');
      assert.equal(none.room.mode, null);
      assert.equal(classic.room.mode, 0);
      // mode 0 is a mode, not "none"
      for (const [mode, id, room] of [[2, 4, quick], [0, 5, classic], [null, 6, none]]) {
        const r = await open(mode, id);
        assert.equal(r.created, false);
        assert.equal(r.room.id, room.room.id);
        assert.equal(r.room.mode, mode);
      }
      const p = await s.createPrivate({ bid: 500, mode: 1, member: member(7) });
      assert.equal(p.room.mode, 1);
      assert.equal((await s.joinPrivate(p.room.id, member(8))).room.mode, 1);
      assert.equal((await s.createPrivate({ bid: 500, member: member(9) })).room.mode, null);
      assert.equal((await s.get(p.room.id)).mode, 1);
    });

    test('a private lobby closes when its owner leaves: every member is taken out; not so once started, nor for a random table', async () => {
      const s = make();
      const p = await s.createPrivate({ bid: 500, member: member(1) });
      for (const id of [2, 3]) await s.joinPrivate(p.room.id, member(id));
      const member2Leaves = await s.leave(p.room.id, 2, 's2');
      assert.deepEqual(member2Leaves.dismissed, [], 'a member leaving closes nothing');
      await s.joinPrivate(p.room.id, member(4));
      const closed = await s.leave(p.room.id, 1, 's1');
      assert.equal(closed.removed, true);
      assert.deepEqual(closed.dismissed.map((m) => m.userId), [3, 4]);
      assert.equal(closed.dismissed[0].socketId, 's3');
      assert.equal(await s.get(p.room.id), null);
      assert.equal(await s.count(), 0);
      for (const id of [3, 4]) assert.equal(await s.roomOf(id), null);
      assert.equal(await s.joinPrivate(p.room.id, member(5)), null);
      // the owner taken elsewhere closes it too
      const q = await s.createPrivate({ bid: 500, member: member(6) });
      await s.joinPrivate(q.room.id, member(7));
      const moved = await s.seatRandom({ bid: 500, seats: 2, member: member(6) });
      assert.deepEqual(moved.left.dismissed.map((m) => m.userId), [7]);
      assert.equal(await s.roomOf(7), null);
      // started: the owner's leave is a departure like any other
      const r = await s.createPrivate({ bid: 500, member: member(10) });
      await s.joinPrivate(r.room.id, member(11));
      await s.claimStart(r.room.id, 10);
      const gone = await s.leave(r.room.id, 10, 's10');
      assert.deepEqual([gone.removed, gone.dismissed], [false, []]);
      assert.deepEqual(userIds(await s.get(r.room.id)), [11]);
      // a random lobby passes on its ownership
      const t = await s.seatRandom({ bid: 900, seats: 4, member: member(20) });
      await s.seatRandom({ bid: 900, seats: 4, member: member(21) });
      assert.deepEqual((await s.leave(t.room.id, 20, 's20')).dismissed, []);
      assert.deepEqual(userIds(await s.get(t.room.id)), [21]);
    });

    test('a seat in a started match stays with its connection: the account on another connection is seated nowhere', async () => {
      const s = make();
      const t = await s.seatRandom({ bid: 500, seats: 2, mode: 0, member: member(1) });
      await s.seatRandom({ bid: 500, seats: 2, mode: 0, member: member(2) });
      // in the lobby a newer connection still moves the user (and a stale one leaves nothing)
      const moved = await s.createPrivate({ bid: 500, member: member(2, 'window2') });
      assert.equal(moved.left.room.id, t.room.id);
      await s.seatRandom({ bid: 500, seats: 2, mode: 0, member: member(3) });
      await s.claimStart(t.room.id, 1);
      const p = await s.createPrivate({ bid: 500, member: member(9) });
      const second = member(1, 'window2');
      for (const r of [
        await s.seatRandom({ bid: 500, seats: 2, mode: 0, member: second }),
        await s.createPrivate({ bid: 500, member: second }),
        await s.joinPrivate(p.room.id, second),
      ]) assert.deepEqual(r, { playing: true });
      const room = await s.get(t.room.id);
      assert.deepEqual(room.members.map((m) => [m.userId, m.socketId]), [[1, 's1'], [3, 's3']]);
      assert.deepEqual(userIds(await s.get(p.room.id)), [9]);
      // the seat's own connection may move on (leaving the match), as before
      const own = await s.seatRandom({ bid: 500, seats: 4, member: member(1) });
      assert.equal(own.left.room.id, t.room.id);
      assert.equal((await s.createPrivate({ bid: 500, member: second })).room.members[0].socketId, 'window2', 'no longer playing');
      // a started private room: the same account cannot take its seat over by the code
      const q = await s.createPrivate({ bid: 500, member: member(30) });
      await s.joinPrivate(q.room.id, member(31));
      await s.claimStart(q.room.id, 30);
      assert.deepEqual(await s.joinPrivate(q.room.id, member(31, 'window2')), { playing: true });
      assert.equal((await s.get(q.room.id)).members[1].socketId, 's31');
    });
  });
}

describe('room store: redis across processes', { skip: missing || false }, () => {
  test('two processes racing for seats never overfill a table, and private codes stay unique', async () => {
    const prefix = `race${++prefixes}:`;
    const stores = [0, 1].map(() => redisStore({ prefix }));
    const seated = await Promise.all(Array.from({ length: 40 }, (_, i) =>
      stores[i % 2].seatRandom({ bid: 900, seats: 4, member: member(100 + i) })));
    const byRoom = new Map();
    for (const r of seated) byRoom.set(r.room.id, (byRoom.get(r.room.id) ?? 0) + 1);
    assert.equal(byRoom.size, 10);
    for (const id of byRoom.keys()) assert.equal((await stores[0].get(id)).members.length, 4);
    const codes = await Promise.all(Array.from({ length: 200 }, (_, i) =>
      stores[i % 2].createPrivate({ bid: 500, member: member(1000 + i) })));
    assert.equal(new Set(codes.map((c) => c.room.id)).size, 200);
  });

  test('the process that claims a start is the room\'s home, whichever process seated the owner', async () => {
    const prefix = `home${++prefixes}:`;
    const [a, b] = [0, 1].map(() => redisStore({ prefix }));
    const r = await a.seatRandom({ bid: 500, seats: 2, member: member(1) });
    await b.seatRandom({ bid: 500, seats: 2, member: member(2) });
    assert.equal((await a.get(r.room.id)).home, undefined, 'no home before the start');
    assert.equal(await a.claimStart(r.room.id, 2), null, 'only the owner starts');
    const started = await b.claimStart(r.room.id, 1);
    assert.equal(started.home, b.procId);
    assert.equal((await a.get(r.room.id)).home, b.procId);
  });

  test('a process whose heartbeat stops has its seats freed once, reported to a live process as leaves', async () => {
    const prefix = `reap${++prefixes}:`;
    const reaped = [];
    const live = redisStore({ prefix, ttlMs: 300, onReap: (lefts) => { reaped.push(...lefts); } });
    const dead = redisStore({ prefix, ttlMs: 300 });
    const watcher = redisStore({ prefix, ttlMs: 300, onReap: (lefts) => { reaped.push(...lefts); } });
    await Promise.all([live.start(), dead.start(), watcher.start()]);
    const t = await live.seatRandom({ bid: 500, seats: 4, member: member(1) });
    await dead.seatRandom({ bid: 500, seats: 4, member: member(2) });
    await dead.seatRandom({ bid: 500, seats: 4, member: member(3) });
    const alone = await dead.createPrivate({ bid: 500, member: member(4) });
    assert.equal((await dead.processes()).length, 3);
    // as if killed: the heartbeat is no longer renewed and simply expires
    dead.client.disconnect();
    const until = Date.now() + 3000;
    while (reaped.length < 3 && Date.now() < until) await new Promise((r) => setTimeout(r, 50));
    assert.deepEqual(reaped.map((l) => l.member.userId).sort(), [2, 3, 4]);
    assert.deepEqual(userIds(await live.get(t.room.id)), [1]);
    assert.equal(await live.get(alone.room.id), null);
    assert.equal(reaped.find((l) => l.member.userId === 4).removed, true);
    assert.equal((await live.processes()).length, 2);
    await new Promise((r) => setTimeout(r, 400));
    assert.equal(reaped.length, 3, 'reaped once, by one process');
    await live.stop();
    await watcher.stop();
    await dead.stop().catch(() => {});
  });
});

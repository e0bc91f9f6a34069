import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import pg from 'pg';
import { api, connectPlayer, newPlayer } from './helpers.js';
import { playMatch, throwDie } from './matches.js';
import { MatchReferee, seatOrder } from '../src/referee.js';
import { startCluster } from './services/cluster.js';
import { postgresMissing } from './services/postgres.js';
import { redisMissing } from './services/redis.js';

// Three server processes (src/main.js) on one Redis and one PostgreSQL:
// players connected to different processes share tables, hear each other in
// order, are settled once, and a process killed -9 frees its seats.

const missing = redisMissing() ?? postgresMissing();
if (missing) console.log(`# multi-process cases skipped: ${missing}`);

const BID = 500;
const START = 10000;
// Each member's balance after a match of those places (`prizes` by place):
// the processes draw their own dice, so who wins is the match's.
const balances = (r, ps, prizes) => ps.map((_, i) => START - BID + (prizes[r.placeOf(i) - 1] ?? 0));
// a dead process is noticed within about 4/3 of this
const TTL_MS = 1500;

describe('several server processes on one Redis and one PostgreSQL', { skip: missing ?? false }, () => {
  let cluster;
  let db;
  let n = 0;
  const sockets = [];
  before(async () => {
    cluster = await startCluster({
      processes: 3,
      env: { SCRYPT_N: '1024', LOG_LEVEL: 'info', REST_RATE: '1000', SOCKET_RATE: '100000', PROCESS_TTL_MS: String(TTL_MS), INITIAL_COINS: String(START) },
    });
    db = new pg.Client({ connectionString: cluster.databaseUrl });
    await db.connect();
  });
  after(async () => {
    for (const s of sockets) s.disconnect();
    await db?.end();
    await cluster?.stop();
  });

  // A signed-up player connected to server process `i`.
  const player = async (i) => {
    const { base } = cluster.servers[i];
    const p = await newPlayer(base, `m${++n}@example.com`, `M${n}`);
    sockets.push(p.socket);
    p.send('afterConnect', { user_id: p.id });
    return Object.assign(p, { server: i });
  };
  const coins = async (ps) => (await db.query('SELECT id, coins FROM users WHERE id = ANY($1::bigint[])', [ps.map((p) => p.id)]))
    .rows.reduce((m, r) => m.set(String(r.id), Number(r.coins)), new Map());
  const settledMatches = async (room) => (await db.query('SELECT id, settled_at FROM matches WHERE room_id = $1', [room])).rows;

  // Waits until fn() holds.
  const until = async (fn, what, ms = 3000) => {
    const deadline = Date.now() + ms;
    while (!(await fn())) {
      assert.ok(Date.now() < deadline, what);
      await new Promise((r) => setTimeout(r, 20));
    }
  };

  // Seats the players at one random table, the first one's; returns its id.
  const randomTable = async (ps, seats, bid = BID) => {
    for (const p of ps) {
      p.send('makeGame', { user_id: p.id, bid_amount: String(bid), game_type: String(seats) });
      await p.inbox.wait(p === ps[0] ? 'gameCreated' : 'gameJoined');
    }
    const room = ps[0].inbox.all('gameCreated')[0].gameObject.roomId;
    for (const p of ps) {
      const full = () => p.inbox.all('gameJoined').find((r) => r.gameObject.players.length === ps.length);
      await until(full, 'every member hears the full table');
      assert.equal(full().gameObject.roomId, room, 'one table for everybody');
      assert.deepEqual(full().gameObject.players.map((x) => x.id), ps.map((x) => x.id), 'owner first, in joining order');
    }
    return room;
  };

  test('two processes: a random table across them, relayed, finished and settled once', async () => {
    const ps = [await player(0), await player(1)];
    const room = await randomTable(ps, 2);
    ps[0].send('eventData', { eventCode: '174', data: '', game_id: room });
    await ps[1].inbox.wait('eventData_lisner', (e) => e.eventCode === '174');

    const r = await playMatch({ room, members: ps, order: [1, 0] });
    for (const p of ps) await p.inbox.wait('gameCompleted');
    const c = await coins(ps);
    assert.deepEqual(ps.map((p) => c.get(p.id)), balances(r, ps, [2 * BID]), 'the winner takes 2 × bid, once');
    const matches = await settledMatches(room);
    assert.equal(matches.length, 1);
    assert.ok(matches[0].settled_at);
    for (const p of ps) assert.equal(p.inbox.all('gameCompleted').length, 1);
  });

  test('many tables filled at once, each member on another process: every member hears its full table', async () => {
    const tables = 120;
    const ps = [];
    for (let i = 0; i < tables * 4; i++) ps.push(await player(i % 3));
    // four of one bid per table: its owner opens it, then the other three ask at once
    const ask = (i) => ps[i].send('makeGame', { user_id: ps[i].id, bid_amount: String(1000 + Math.floor(i / 4)), game_type: '4' });
    await Promise.all(Array.from({ length: tables }, async (_, t) => {
      ask(t * 4);
      await ps[t * 4].inbox.wait('gameCreated');
      for (let k = 1; k < 4; k++) ask(t * 4 + k);
    }));
    await Promise.all(ps.map((p, i) => until(
      () => p.inbox.all('gameJoined').some((r) => r.gameObject.players.length === 4),
      `member ${i} (table ${Math.floor(i / 4)}, process ${p.server + 1}) hears its table full`, 10000,
    )));
    for (let t = 0; t < tables; t++) {
      const mine = ps.slice(t * 4, t * 4 + 4);
      const ids = new Set(mine.map((p) => p.id));
      for (const p of mine) {
        const full = p.inbox.all('gameJoined').find((r) => r.gameObject.players.length === 4);
        assert.deepEqual(new Set(full.gameObject.players.map((x) => x.id)), ids, 'the four of one bid at one table');
      }
    }
    for (const p of ps) p.socket.disconnect();
  });

  test('three processes: one private room, each member\'s events arrive in order at every other, settled once', async () => {
    const ps = [await player(0), await player(1), await player(2)];
    ps[0].send('privateRoom', { user_id: ps[0].id, bid_amount: String(BID) });
    const code = (await ps[0].inbox.wait('gameCreated')).gameObject.roomId;
    // codes are typed in any case
    ps[1].send('joinRoom', { user_id: ps[1].id, game_id: code.toLowerCase() });
    await ps[0].inbox.wait('gameJoined', (r) => r.gameObject.players.length === 2);
    ps[2].send('joinRoom', { user_id: ps[2].id, game_id: code });
    for (const p of ps) await p.inbox.wait('gameJoined', (r) => r.gameObject.players.length === 3);

    // chat from every member at once, before and after the start
    const burst = (tag) => {
      for (let k = 0; k < 40; k++) for (const p of ps) p.send('eventData', { eventCode: '175', data: `${tag}${k};${p.id}`, game_id: code });
    };
    burst('lobby');
    ps[0].send('StartPrivateGame', { user_id: ps[0].id, game_id: code });
    ps[0].send('eventData', { eventCode: '171', data: '', game_id: code });
    burst('match');
    for (const p of ps) {
      for (const q of ps) {
        if (q === p) continue;
        const last = await p.inbox.wait('eventData_lisner', (e) => e.data === `match39;${q.id}`, 5000);
        assert.ok(last);
        const seen = p.inbox.all('eventData_lisner').filter((e) => e.eventCode === '175' && e.data.endsWith(`;${q.id}`)).map((e) => e.data);
        const sent = ['lobby', 'match'].flatMap((tag) => Array.from({ length: 40 }, (_, k) => `${tag}${k};${q.id}`));
        assert.deepEqual(seen, sent, `member ${p.server + 1} hears member ${q.server + 1} complete and in order`);
      }
      assert.ok(p.inbox.all('eventData_lisner').every((e) => e.eventCode !== '175' || !e.data.endsWith(`;${p.id}`)), 'never back to the sender');
    }

    const r = await playMatch({ room: code, members: ps, order: [2, 0, 1] });
    assert.deepEqual([0, 1, 2].map(r.placeOf).sort(), [1, 2, 3]);
    for (const p of ps) await p.inbox.wait('gameCompleted');
    const c = await coins(ps);
    // three seats: 2 × bid and the bid
    assert.deepEqual(ps.map((p) => c.get(p.id)), balances(r, ps, [2 * BID, BID]));
    assert.equal((await settledMatches(code)).filter((m) => m.settled_at).length, 1);
  });

  test('a member lost mid-match comes back through a process that is not the match\'s: the match as its referee holds it, played on and settled once', async () => {
    // the owner on process 1 (the match's), the other on process 2, back through process 3
    const ps = [await player(0), await player(1)];
    const room = await randomTable(ps, 2);
    ps[0].send('eventData', { eventCode: '174', data: '', game_id: room });
    await ps[1].inbox.wait('eventData_lisner', (e) => e.eventCode === '174');
    const seats = seatOrder(ps.map((p) => p.id), 0).map((id) => ps.find((p) => p.id === id));
    const model = new MatchReferee({ userIds: ps.map((p) => p.id), modes: [0] });
    const value = await throwDie({ room, member: seats[0], seat: 0, n: 0, present: ps });
    assert.equal(model.native.act(0, 0, value), null);

    ps[1].socket.disconnect();
    await ps[0].inbox.wait('eventData_lisner', (e) => e.eventCode === '182' && e.data === ps[1].id);
    const back = await connectPlayer(cluster.servers[2].base, ps[1].token);
    sockets.push(back.socket);
    const resumed = await back.inbox.wait('matchResumed');
    await ps[0].inbox.wait('eventData_lisner', (e) => e.eventCode === '183' && e.data === ps[1].id);
    assert.equal(back.inbox.events[0].name, 'matchResumed', 'nothing of the room before it');
    assert.equal(resumed.state, model.saveState());
    assert.equal(resumed.dice_drawn, 1);
    assert.deepEqual(resumed.seats, seats.map((p) => p.id));
    assert.equal(resumed.room.gameObject.roomId, room);

    const members = [ps[0], Object.assign(back, { id: ps[1].id })];
    const r = await playMatch({ room, members, order: [0, 1], from: { state: resumed.state, rolls: resumed.dice_drawn } });
    for (const p of members) await p.inbox.wait('gameCompleted', () => true, 5000);
    const c = await coins(ps);
    assert.deepEqual(ps.map((p) => c.get(p.id)), balances(r, ps, [2 * BID]));
    assert.equal((await settledMatches(room)).filter((m) => m.settled_at).length, 1);
    assert.equal(ps[0].inbox.all('playerDisconnected').length, 0, 'no departure');
  });

  test('a process killed -9 mid-match: its seats are freed, the others are told once and finish the match', async () => {
    // the owner on process 1, the others on processes 2 and 3 (two there)
    const ps = [await player(0), await player(1), await player(2), await player(2)];
    const room = await randomTable(ps, 4);
    ps[0].send('eventData', { eventCode: '174', data: '', game_id: room });
    for (const p of ps.slice(1)) await p.inbox.wait('eventData_lisner', (e) => e.eventCode === '174');
    const health = async (i) => (await api(cluster.servers[i].base, 'GET', 'health')).json;
    assert.equal((await health(0)).deployment.processes, 3);
    await cluster.servers[2].stop('SIGKILL');

    const told = (p, gone) => p.inbox.all('playerDisconnected').filter((e) => e.user_id === gone.id).length;
    await until(() => ps.slice(0, 2).every((p) => ps.slice(2).every((gone) => told(p, gone) > 0)),
      'the members on live processes are told of the drops', TTL_MS * 4);
    const h = await health(1);
    assert.equal(h.deployment.processes, 2, 'the dead process is no longer counted');

    // the two left play to the end; the dead ones forfeit their bids. The
    // script treats the dead as leaving and waits for every member still
    // seated to hear of each leave: the dead ones' scripted devices, cut off
    // with their process, are told of each other's drop here.
    ps[2].inbox.events.push({ name: 'playerDisconnected', arg: { user_id: ps[3].id } });
    ps[3].inbox.events.push({ name: 'playerDisconnected', arg: { user_id: ps[2].id } });
    const r = await playMatch({ room, members: ps, order: [1, 0, 2, 3], leaves: [2, 3].map((member) => ({ member, atStep: 0 })) });
    assert.deepEqual([r.placeOf(0), r.placeOf(1)].sort(), [1, 2]);
    for (const p of ps.slice(0, 2)) {
      await p.inbox.wait('gameCompleted');
      for (const gone of ps.slice(2)) assert.equal(told(p, gone), 1, 'told once');
    }
    const c = await coins(ps);
    assert.deepEqual(ps.map((p) => c.get(p.id)), balances(r, ps, [3 * BID, BID]), 'four seats: 3 × bid and the bid');
    assert.equal((await settledMatches(room)).filter((m) => m.settled_at).length, 1);

    // the freed players sit down again on a live process
    const again = await connectPlayer(cluster.servers[0].base, ps[2].token);
    sockets.push(again.socket);
    again.send('makeGame', { user_id: ps[2].id, bid_amount: String(BID), game_type: '2' });
    const created = await again.inbox.wait('gameCreated');
    assert.notEqual(created.gameObject.roomId, room);
  });

  test('the match\'s process killed -9 while a member\'s seat is kept: the seat goes with it, the bids come back, the member sits anywhere again', async () => {
    const home = await cluster.add('home of a grace');
    const ps = [await player(cluster.servers.indexOf(home)), await player(0)];
    const room = await randomTable(ps, 2, 800);
    ps[0].send('eventData', { eventCode: '174', data: '', game_id: room });
    await ps[1].inbox.wait('eventData_lisner', (e) => e.eventCode === '174');
    await until(async () => (await coins(ps)).get(ps[1].id) === START - 800, 'the bids are taken');
    ps[1].socket.disconnect();
    await ps[0].inbox.wait('eventData_lisner', (e) => e.eventCode === '182' && e.data === ps[1].id);
    await home.stop('SIGKILL');
    await until(async () => [...(await coins(ps)).values()].every((c) => c === START), 'both bids refunded', TTL_MS * 4);
    assert.equal((await settledMatches(room)).filter((m) => m.settled_at).length, 1);
    const again = await connectPlayer(cluster.servers[1].base, ps[1].token);
    sockets.push(again.socket);
    again.send('makeGame', { user_id: ps[1].id, bid_amount: '800', game_type: '2' });
    const created = await again.inbox.wait('gameCreated');
    assert.notEqual(created.gameObject.roomId, room);
    assert.deepEqual(again.inbox.events.map((e) => e.name), ['gameCreated'], 'nothing of the match');
  });

  test('the process that ran a match killed -9: its members elsewhere are disconnected and the bids come back', async () => {
    const home = await cluster.add('home');
    const ps = [await player(cluster.servers.indexOf(home)), await player(0)];
    const room = await randomTable(ps, 2, 700);
    ps[0].send('eventData', { eventCode: '174', data: '', game_id: room });
    await ps[1].inbox.wait('eventData_lisner', (e) => e.eventCode === '174');
    await until(async () => (await coins(ps)).get(ps[1].id) === START - 700, 'the bids are taken');
    let reason = null;
    ps[1].socket.once('disconnect', (r) => { reason = r; });
    await home.stop('SIGKILL');
    await until(() => reason !== null, 'the member on a live process is disconnected', TTL_MS * 4);
    assert.equal(reason, 'io server disconnect');
    await until(async () => [...(await coins(ps)).values()].every((c) => c === START), 'both bids refunded', TTL_MS * 4);
    assert.equal((await settledMatches(room)).filter((m) => m.settled_at).length, 1);
  });
});

test('npm run cluster prints the addresses of a working deployment and Ctrl-C stops all of it', { skip: missing ?? false }, async () => {
  const child = spawn(process.execPath, ['scripts/cluster.js', '--processes', '2'], {
    cwd: new URL('..', import.meta.url), env: { ...process.env, LOG_LEVEL: 'silent' }, stdio: ['ignore', 'pipe', 'inherit'],
  });
  let out = '';
  child.stdout.setEncoding('utf8');
  await new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => { out += d; if (out.includes('Ctrl-C')) resolve(); });
    child.once('exit', (code) => reject(new Error(`exited ${code}: ${out}`)));
  });
  const bases = [...out.matchAll(/^server\d+ +(http:\/\/127\.0\.0\.1:\d+)/gm)].map((m) => m[1]);
  const pids = [...out.matchAll(/pid (\d+)/g)].map((m) => Number(m[1]));
  const folders = /^folders +(.+)$/m.exec(out)[1].split(' ');
  assert.equal(bases.length, 2, out);
  assert.equal((await api(bases[1], 'GET', 'health')).json.deployment.processes, 2);
  assert.ok(folders.every((f) => existsSync(f)));

  child.kill('SIGINT');
  assert.equal(await new Promise((resolve) => child.once('exit', resolve)), 0);
  const alive = (pid) => { try { process.kill(pid, 0); return true; } catch { return false; } };
  assert.deepEqual(pids.filter(alive), [], 'no server process left');
  assert.deepEqual(folders.filter((f) => existsSync(f)), [], 'the Redis and PostgreSQL folders are removed');
});

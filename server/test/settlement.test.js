import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startTestServer } from './helpers.js';
import { prizes } from '../src/settlement.js';

describe('stakes and prizes', () => {
  let t;
  let n = 0;
  before(async () => { t = await startTestServer({ INITIAL_COINS: '100000' }); });
  after(() => t.close());

  const player = () => t.player(`s${++n}@example.com`);
  const profile = async (p) => (await t.api('GET', 'users/auth/me', { headers: { Authorization: p.token } })).json.user;
  const event = (p, room, eventCode, data = '') => p.send('eventData', { eventCode, data, game_id: room });
  const report = (p, room) => p.send('onGameWins', { game_id: room, user_id: p.id });
  // waits until the server has handled everything p sent before
  const settle = async (p, room, peer) => {
    event(p, room, '172', `sync-${p.id}-${Date.now()}`);
    await peer.inbox.wait('eventData_lisner', (e) => e.data.startsWith(`sync-${p.id}`));
  };

  async function table(count, bid, seats = count) {
    const ps = [];
    for (let i = 0; i < count; i++) ps.push(await player());
    for (const p of ps) p.send('makeGame', { user_id: p.id, bid_amount: String(bid), game_type: String(seats) });
    await ps[0].inbox.wait(count === 1 ? 'gameCreated' : 'gameJoined', (r) => count === 1 || r.gameObject.players.length === count);
    const room = count === 1
      ? ps[0].inbox.all('gameCreated')[0].gameObject.roomId
      : ps[0].inbox.all('gameJoined')[0].gameObject.roomId;
    return { ps, room };
  }

  test('the prize table by paying members', () => {
    assert.deepEqual([1, 2, 3, 4].map((k) => prizes(500, k)), [[500, 0], [1000, 0], [1000, 500], [1500, 500]]);
  });

  test('two players: bids taken at the start, the winner takes both, once', async () => {
    const { ps: [a, b], room } = await table(2, 500);
    event(a, room, '174');
    await settle(a, room, b);
    for (const p of [a, b]) {
      const u = await profile(p);
      assert.equal(u.coins, 99500);
      assert.equal(u.game_played, 1);
    }
    report(b, room);
    report(b, room); // a second report of the same member does not count
    await settle(b, room, a);
    report(a, room);
    for (const p of [a, b]) await p.inbox.wait('gameCompleted');
    const [ua, ub] = [await profile(a), await profile(b)];
    assert.deepEqual([ub.coins, ub.total_earning, ub.two_player_wins, ub.four_player_wins], [100500, 1000, 1, 0]);
    assert.deepEqual([ua.coins, ua.total_earning, ua.two_player_wins], [99500, 0, 0]);
    report(a, room);
    event(a, room, '174'); // a second start takes nothing
    await settle(a, room, b);
    assert.equal((await profile(a)).coins, 99500);
  });

  test('four players: 3 × bid and bid to the first two reports; only the owner starts', async () => {
    const { ps: [a, b, c, d], room } = await table(4, 2000);
    event(b, room, '174'); // not the owner: relayed, but no match starts
    await settle(b, room, a);
    assert.equal((await profile(b)).coins, 100000);
    event(a, room, '174');
    await settle(a, room, b);
    for (const p of [c, a, d, b]) { report(p, room); await settle(p, room, p === a ? b : a); }
    await a.inbox.wait('gameCompleted');
    const coins = await Promise.all([a, b, c, d].map(async (p) => (await profile(p)).coins));
    assert.deepEqual(coins, [100000, 98000, 104000, 98000]);
    assert.equal((await profile(c)).four_player_wins, 1);
    assert.equal(coins.reduce((x, y) => x + y), 400000, 'the pot is paid out whole');
  });

  test('a table completed by bots settles among the paying members', async () => {
    const { ps: [a, b], room } = await table(2, 10000, 4);
    event(a, room, '173', '4,1,6;2.1,2.25,2');
    await settle(a, room, b);
    // bots took the free seats: no one else is seated here
    const late = await player();
    late.send('makeGame', { user_id: late.id, bid_amount: '10000', game_type: '4' });
    await late.inbox.wait('gameCreated');
    event(a, room, '174');
    await settle(a, room, b);
    // a bot finished first on the clients; the server only sees b, then a
    report(b, room);
    await settle(b, room, a);
    report(a, room);
    await b.inbox.wait('gameCompleted');
    const [ua, ub] = [await profile(a), await profile(b)];
    assert.deepEqual([ub.coins, ub.four_player_wins, ua.coins], [110000, 1, 90000]);
  });

  test('one person with bots gets the bid back on finishing', async () => {
    const { ps: [a], room } = await table(1, 50000, 2);
    event(a, room, '173', '1;2');
    event(a, room, '174');
    report(a, room);
    await a.inbox.wait('gameCompleted');
    const u = await profile(a);
    assert.deepEqual([u.coins, u.game_played, u.two_player_wins], [100000, 1, 1]);
  });

  test('a member who leaves forfeits the bid; one who cannot pay plays outside the settlement', async () => {
    const { ps: [a, b, c], room } = await table(3, 1000, 4);
    // c spends down below the bid before the start (the dearest emoji pack)
    await t.api('PUT', 'users/auth/update_profile', { headers: { Authorization: c.token }, body: { user: { coins: '0' } } });
    event(a, room, '173', '1;2');
    event(a, room, '174');
    await settle(a, room, b);
    assert.equal((await profile(c)).coins, 0);
    assert.equal((await profile(c)).game_played, 0);
    a.send('leaveGame', { game_id: room, user_id: a.id });
    await b.inbox.wait('playerDisconnected', (e) => e.user_id === a.id);
    report(c, room); // unpaid: no place
    await settle(c, room, b);
    report(b, room);
    await b.inbox.wait('gameCompleted');
    const [ua, ub, uc] = await Promise.all([a, b, c].map(profile));
    assert.deepEqual([ua.coins, ub.coins, uc.coins], [99000, 101000, 0]);
  });

  test('a private room starts with the members present, and only once', async () => {
    const [o, f1, f2] = [await player(), await player(), await player()];
    o.send('privateRoom', { user_id: o.id, bid_amount: '2000' });
    const code = (await o.inbox.wait('gameCreated')).gameObject.roomId;
    for (const f of [f1, f2]) f.send('joinRoom', { user_id: f.id, game_id: code });
    await o.inbox.wait('gameJoined', (r) => r.gameObject.players.length === 3);
    report(o, code); // before the start: no match to report in
    o.send('StartPrivateGame', { user_id: o.id, game_id: code });
    event(o, code, '171');
    await settle(o, code, f1);
    for (const p of [f2, o, f1]) { report(p, code); await settle(p, code, p === o ? f1 : o); }
    await o.inbox.wait('gameCompleted');
    const coins = await Promise.all([o, f1, f2].map(async (p) => (await profile(p)).coins));
    assert.deepEqual(coins, [100000, 98000, 102000]);
    assert.equal((await profile(f2)).four_player_wins, 1, 'three seats count as a four-player table');
  });

  test('a report sent just before the connection drops still counts', async () => {
    const { ps: [a, b], room } = await table(2, 500);
    event(a, room, '174');
    await settle(a, room, b);
    report(a, room);
    a.socket.disconnect();
    await b.inbox.wait('playerDisconnected', (e) => e.user_id === a.id);
    assert.equal((await profile(a)).coins, 100500);
  });

  test('reports from outside the room or for another user change nothing', async () => {
    const { ps: [a, b], room } = await table(2, 500);
    const x = await player();
    event(a, room, '174');
    await settle(a, room, b);
    x.send('onGameWins', { game_id: room, user_id: x.id });
    b.send('onGameWins', { game_id: room, user_id: a.id });
    await b.inbox.wait('noUserFound');
    report(a, room);
    await settle(a, room, b);
    assert.equal((await profile(a)).coins, 100500);
    assert.equal((await profile(x)).coins, 100000);
  });
});

import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startTestServer } from './helpers.js';
import { playMatch } from './matches.js';
import { seatOrder } from '../src/referee.js';

// Stakes come only from members who can pay: a table is offered only to a
// balance that covers its bid, and whoever can no longer cover it when the
// match starts leaves the table first, told why.
const START = 5000;
const BID = 1000;

describe('stakes only from those who can pay', () => {
  let t;
  let n = 0;
  before(async () => { t = await startTestServer({ INITIAL_COINS: String(START), SOCKET_RATE: '100000' }); });
  after(() => t.close());

  const player = () => t.player(`s${++n}@example.com`);
  // spends the whole balance (5000, the price of a shop pack)
  const spendAll = async (p) => {
    const r = await t.api('PUT', 'users/auth/update_profile', { headers: { Authorization: p.token }, body: { user: { coins: '0' } } });
    assert.equal(r.json.user?.coins, 0, r.text);
  };
  const coins = async (ps) => Promise.all(ps.map(async (p) => (await t.profile(p)).coins));

  test('a balance short of the bid gets no table: random, new private room, or a private room\'s code', async () => {
    const [poor, rich] = [await player(), await player()];
    rich.send('privateRoom', { user_id: rich.id, bid_amount: '300' });
    const code = (await rich.inbox.wait('gameCreated')).gameObject.roomId;
    await spendAll(poor);
    for (const [event, payload] of [
      ['makeGame', { user_id: poor.id, bid_amount: '300', game_type: '2' }],
      ['privateRoom', { user_id: poor.id, bid_amount: '300' }],
      ['joinRoom', { user_id: poor.id, game_id: code.toLowerCase() }],
    ]) {
      poor.send(event, payload);
      assert.deepEqual(await poor.inbox.wait('errorRaised'), { tag: 'not_enough_coins' }, event);
    }
    assert.equal(poor.inbox.all('gameCreated').length + poor.inbox.all('gameJoined').length, 0);
    assert.equal(rich.inbox.all('gameJoined').length, 0, 'the private room took no one');
    // the whole balance is enough; a free table (bid 0) takes anyone
    const other = await player();
    other.send('makeGame', { user_id: other.id, bid_amount: String(START), game_type: '2' });
    await other.inbox.wait('gameCreated');
    poor.send('makeGame', { user_id: poor.id, bid_amount: '0', game_type: '2' });
    await poor.inbox.wait('gameCreated');
    assert.ok(t.logs.some((l) => l.includes('table refused: the balance does not cover the bid') && l.includes(`user=${poor.id}`)));
  });

  test('a member who can no longer cover the bid at the start leaves first; the others play, paid', async () => {
    const ps = [await player(), await player(), await player()];
    ps[0].send('privateRoom', { user_id: ps[0].id, bid_amount: String(BID) });
    const room = (await ps[0].inbox.wait('gameCreated')).gameObject.roomId;
    for (const p of ps.slice(1)) p.send('joinRoom', { user_id: p.id, game_id: room });
    await ps[0].inbox.wait('gameJoined', (r) => r.gameObject.players.length === 3);
    await spendAll(ps[2]);
    ps[0].send('eventData', { eventCode: '171', data: '', game_id: room });
    assert.deepEqual(await ps[2].inbox.wait('errorRaised'), { tag: 'not_enough_coins' });
    // the departure reaches the others before the start
    for (const p of [ps[0], ps[1]]) assert.deepEqual(await p.inbox.wait('privateRoomLeave'), { user_id: ps[2].id });
    await ps[1].inbox.wait('eventData_lisner', (e) => e.eventCode === '171');
    const names = ps[1].inbox.events.map((e) => e.name);
    assert.ok(names.indexOf('privateRoomLeave') < names.indexOf('eventData_lisner'));

    const seated = seatOrder([ps[0].id, ps[1].id], 0).map((id) => ps.find((p) => p.id === id));
    const r = await playMatch({ t, room, members: seated, order: [0, 1] });
    assert.deepEqual([r.placeOf(0), r.placeOf(1)], [1, 2]);
    await ps[0].inbox.wait('gameCompleted');
    // two seats: 2 × bid to the first; the one removed staked nothing and heard nothing of the match
    assert.deepEqual(await coins([...seated, ps[2]]), [START + BID, START - BID, 0]);
    assert.equal((await t.profile(ps[2])).game_played, 0);
    assert.equal(ps[2].inbox.all('eventData_lisner').length, 0);
    assert.equal(ps[2].inbox.all('gameCompleted').length, 0);
  });

  test('a random table whose only other member cannot pay starts alone, the bid back; an owner who cannot pay starts nothing', async () => {
    const [a, b] = [await player(), await player()];
    a.send('makeGame', { user_id: a.id, bid_amount: '1100', game_type: '2' });
    const room = (await a.inbox.wait('gameCreated')).gameObject.roomId;
    b.send('makeGame', { user_id: b.id, bid_amount: '1100', game_type: '2' });
    await a.inbox.wait('gameJoined');
    await spendAll(b);
    a.send('eventData', { eventCode: '174', data: '', game_id: room });
    assert.deepEqual(await b.inbox.wait('errorRaised'), { tag: 'not_enough_coins' });
    assert.deepEqual(await a.inbox.wait('playerDisconnected'), { user_id: b.id });
    await a.inbox.wait('gameCompleted');
    assert.deepEqual(await coins([a, b]), [START, 0]);

    // the owner of a private lobby: it closes, nobody is charged, the start goes nowhere
    const [o, m] = [await player(), await player()];
    o.send('privateRoom', { user_id: o.id, bid_amount: String(BID) });
    const code = (await o.inbox.wait('gameCreated')).gameObject.roomId;
    m.send('joinRoom', { user_id: m.id, game_id: code });
    await o.inbox.wait('gameJoined');
    await spendAll(o);
    o.send('StartPrivateGame', { user_id: o.id, game_id: code });
    o.send('eventData', { eventCode: '171', data: '', game_id: code });
    assert.deepEqual(await o.inbox.wait('errorRaised'), { tag: 'not_enough_coins' });
    assert.deepEqual(await m.inbox.wait('errorRaised'), { tag: 'room_closed' });
    m.send('privateRoom', { user_id: m.id, bid_amount: '300' });
    await m.inbox.wait('gameCreated');
    assert.equal(m.inbox.all('eventData_lisner').length, 0, 'the start was not relayed');
    assert.deepEqual(await coins([o, m]), [0, START]);
  });
});

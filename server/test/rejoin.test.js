import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startTestServer } from './helpers.js';
import { playMatch, throwDie } from './matches.js';
import { MatchReferee, seatOrder } from '../src/referee.js';
import { loadConfig } from '../src/config.js';

// A member whose connection is lost mid-match keeps the seat for the grace
// and takes it back on a new connection; after the grace it is a departure.

const BID = 1000;
const START = 100000;
const QUICK = 2;

// A started two-seat Quick match on the server `t`: the members in seat order.
let n = 0;
async function started(t) {
  const [a, b] = [await t.player(`r${++n}@example.com`), await t.player(`r${++n}@example.com`)];
  a.send('makeGame', { user_id: a.id, bid_amount: String(BID), game_type: '2', game_mode: String(QUICK) });
  const room = (await a.inbox.wait('gameCreated')).gameObject.roomId;
  b.send('makeGame', { user_id: b.id, bid_amount: String(BID), game_type: '2', game_mode: String(QUICK) });
  await a.inbox.wait('gameJoined');
  a.send('eventData', { eventCode: '174', data: '', game_id: room });
  const seats = seatOrder([a.id, b.id], 0).map((id) => (id === a.id ? a : b));
  const commitment = (await seats[0].inbox.wait('eventData_lisner', (e) => e.eventCode === '180')).data;
  await seats[1].inbox.wait('eventData_lisner', (e) => e.eventCode === '180');
  return { room, seats, commitment };
}

const coins = async (t, p) => (await t.profile(p)).coins;
const until = async (fn, ms = 5000) => {
  const deadline = Date.now() + ms;
  while (!fn()) {
    assert.ok(Date.now() < deadline, 'not within the time');
    await new Promise((r) => setTimeout(r, 10));
  }
};
const field = (state, key) => new RegExp(` ${key}=([^ ]*)`).exec(state)?.[1];

test('RECONNECT_GRACE: 30 s by default, 0 turns it off, anything but whole milliseconds up to 10 min is refused', () => {
  assert.equal(loadConfig({}).reconnectGraceMs, 30000);
  assert.equal(loadConfig({ RECONNECT_GRACE: '0' }).reconnectGraceMs, 0);
  assert.equal(loadConfig({ RECONNECT_GRACE: '600000' }).reconnectGraceMs, 600000);
  for (const bad of ['-1', '1.5', '30s', '600001', '']) assert.throws(() => loadConfig({ RECONNECT_GRACE: bad }), /RECONNECT_GRACE/, bad);
});

describe('a dropped player comes back within the grace', () => {
  let t;
  before(async () => {
    // a grace far longer than the test needs to reconnect; a short clock, so the absent seat's turn is passed
    t = await startTestServer({ INITIAL_COINS: String(START), SOCKET_RATE: '100000', RECONNECT_GRACE: '20000', TURN_TIME_MS: '2000', TURN_MARGIN_MS: '200' });
  });
  after(() => t.close());

  test('the seat is kept: "182", its turn passed by the clock, then "matchResumed" with the referee\'s match, "183", and the match plays on and pays', async () => {
    const { room, seats: [s0, s1], commitment } = await started(t);
    // the model of the match the server referees: seat 0 rolls a six, then drops while it is to choose
    const model = new MatchReferee({ userIds: [s0.id, s1.id], modes: [QUICK] });
    await throwDie({ t, room, member: s0, seat: 0, n: 0, value: 6, present: [s0, s1] });
    assert.equal(model.native.act(0, 0, 6), null);
    s0.socket.disconnect();
    assert.deepEqual(await s1.inbox.wait('eventData_lisner', (e) => e.eventCode === '182'), { eventCode: '182', data: s0.id });
    // the absent seat's turn, passed by the server once its clock ran out
    await s1.inbox.wait('eventData_lisner', (e) => e.eventCode === '172' && e.data === '0', 8000);
    assert.equal(model.native.act(2, 0), null);
    assert.ok(t.logs.some((l) => l.includes('turn passed: the clock ran out') && l.includes(`user=${s0.id}`)));
    // seat 1 plays its turn meanwhile: a 1 moves nothing, so it ends its turn
    await throwDie({ t, room, member: s1, seat: 1, n: 1, value: 1, present: [s1] });
    assert.equal(model.native.act(0, 1, 1), null);
    s1.send('eventData', { eventCode: '172', data: '1', game_id: room });
    assert.equal(model.native.act(2, 1), null);
    // a request of seat 1's after it, refused (it is seat 0's roll): once refused, the pass has been taken
    s1.send('throwDice', { user_id: s1.id, game_id: room, dice_number: '2' });
    await until(() => t.logs.some((l) => l.includes('dice request refused') && l.includes(`user=${s1.id}`)));

    const back = await t.connect(s0.token);
    const resumed = await back.inbox.wait('matchResumed');
    assert.deepEqual(await s1.inbox.wait('eventData_lisner', (e) => e.eventCode === '183'), { eventCode: '183', data: s0.id });
    const s1Events = s1.inbox.all('eventData_lisner').map((e) => e.eventCode);
    assert.ok(s1Events.indexOf('182') < s1Events.indexOf('183'));
    // the room as gameJoined gives it, and the match as the referee holds it: the model's own text
    assert.equal(resumed.room.gameObject.roomId, room);
    assert.deepEqual(resumed.room.gameObject.players.map((p) => p.id).sort(), [s0.id, s1.id].sort());
    assert.equal(resumed.room.gameObject.gameStarted, true);
    assert.equal(resumed.room.gameObject.game_mode, String(QUICK));
    assert.equal(resumed.state, model.saveState());
    assert.deepEqual(resumed.states, { [QUICK]: resumed.state });
    assert.equal(field(resumed.state, 'current'), '0');
    assert.equal(field(resumed.state, 'phase'), '0');
    assert.equal(field(resumed.state, 'turn'), '2');
    assert.equal(resumed.bot_table, '');
    assert.equal(resumed.commitment, commitment);
    assert.equal(resumed.seed, '');
    assert.equal(resumed.dice_drawn, 2);
    assert.deepEqual(resumed.seats, [s0.id, s1.id]);
    assert.deepEqual(resumed.reconnecting, []);
    assert.ok(resumed.turn_time_left_ms >= 0 && resumed.turn_time_left_ms <= 2000, String(resumed.turn_time_left_ms));
    // nothing of the room came before it
    assert.equal(back.inbox.events[0].name, 'matchResumed');

    // the match plays on from the state to its end, each event relayed to the other, and pays as usual
    const member = Object.assign(back, { id: s0.id, token: s0.token });
    const r = await playMatch({ t, room, members: [member, s1], order: [0, 1], mode: QUICK, from: { state: resumed.state, rolls: resumed.dice_drawn } });
    for (const p of [member, s1]) await p.inbox.wait('gameCompleted', () => true, 5000);
    assert.equal(r.placeOf(0), 1);
    assert.equal(await coins(t, s0), START - BID + 2 * BID);
    assert.equal(await coins(t, s1), START - BID);
    assert.equal(s1.inbox.all('playerDisconnected').length, 0, 'no departure');
  });

  test('a member who comes back and leaves departs as any other: the bid forfeit, the other placed first', async () => {
    const { room, seats: [s0, s1] } = await started(t);
    s1.socket.disconnect();
    await s0.inbox.wait('eventData_lisner', (e) => e.eventCode === '182' && e.data === s1.id);
    const back = await t.connect(s1.token);
    await back.inbox.wait('matchResumed');
    back.send('leaveGame', { game_id: room, user_id: s1.id });
    assert.deepEqual(await s0.inbox.wait('playerDisconnected'), { user_id: s1.id });
    await s0.inbox.wait('gameCompleted');
    assert.equal(await coins(t, s1), START - BID);
    assert.equal(await coins(t, s0), START - BID + 2 * BID);
  });

  test('the returning connection is refused nothing: it may sit at a new table once the match is over', async () => {
    const { room, seats: [s0, s1] } = await started(t);
    s0.socket.disconnect();
    await s1.inbox.wait('eventData_lisner', (e) => e.eventCode === '182');
    const back = await t.connect(s0.token);
    const resumed = await back.inbox.wait('matchResumed');
    // the other leaves: the returned member wins, and its device is told as any member's
    s1.send('leaveGame', { game_id: room, user_id: s1.id });
    assert.deepEqual(await back.inbox.wait('playerDisconnected'), { user_id: s1.id });
    await back.inbox.wait('gameCompleted');
    assert.equal(await coins(t, s0), START - BID + 2 * BID);
    assert.equal(resumed.room.gameObject.roomId, room);
    back.send('leaveGame', { game_id: room, user_id: s0.id });
    back.send('makeGame', { user_id: s0.id, bid_amount: String(BID), game_type: '2' });
    await back.inbox.wait('gameCreated');
    assert.equal(back.inbox.all('errorRaised').length, 0);
  });

  test('two members lost at once: each comes back, the second told the first is still reconnecting', async () => {
    const { room, seats: [s0, s1] } = await started(t);
    const watcher = await t.connect(s0.token).catch(() => null);
    assert.ok(watcher);
    // the watcher is a second window of seat 0's account: not in the room, it hears nothing of it
    s1.socket.disconnect();
    await s0.inbox.wait('eventData_lisner', (e) => e.eventCode === '182' && e.data === s1.id);
    s0.socket.disconnect();
    // seat 1 comes back first: seat 0 is still away
    const back1 = await t.connect(s1.token);
    const r1 = await back1.inbox.wait('matchResumed');
    assert.deepEqual(r1.reconnecting, [s0.id]);
    const back0 = await t.connect(s0.token);
    const r0 = await back0.inbox.wait('matchResumed');
    assert.deepEqual(r0.reconnecting, []);
    assert.deepEqual(await back1.inbox.wait('eventData_lisner', (e) => e.eventCode === '183'), { eventCode: '183', data: s0.id });
    assert.equal(watcher.inbox.all('matchResumed').length + watcher.inbox.all('eventData_lisner').length, 0);
    assert.equal(r0.room.gameObject.roomId, room);
  });
});

describe('a dropped player that does not come back within the grace', () => {
  let t;
  before(async () => {
    t = await startTestServer({ INITIAL_COINS: String(START), SOCKET_RATE: '100000', RECONNECT_GRACE: '300' });
  });
  after(() => t.close());

  test('after the grace it is a departure: the others told, the bid forfeit, and a later connection hears nothing of the match', async () => {
    const { room, seats: [s0, s1] } = await started(t);
    s0.socket.disconnect();
    await s1.inbox.wait('eventData_lisner', (e) => e.eventCode === '182' && e.data === s0.id);
    assert.deepEqual(await s1.inbox.wait('playerDisconnected', () => true, 5000), { user_id: s0.id });
    await s1.inbox.wait('gameCompleted');
    assert.ok(t.logs.some((l) => l.includes('grace over: the member did not come back') && l.includes(`room=${room}`)));
    assert.equal(await coins(t, s0), START - BID);
    assert.equal(await coins(t, s1), START - BID + 2 * BID);
    const later = await t.connect(s0.token);
    // a new table answers at once: the seat is free, and nothing of the match came
    later.send('makeGame', { user_id: s0.id, bid_amount: String(BID), game_type: '2' });
    await later.inbox.wait('gameCreated');
    assert.deepEqual(later.inbox.events.map((e) => e.name), ['gameCreated']);
    assert.equal(s1.inbox.all('eventData_lisner').filter((e) => e.eventCode === '183').length, 0);
  });
});

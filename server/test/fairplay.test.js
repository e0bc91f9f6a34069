import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, createHmac, randomBytes } from 'node:crypto';
import { startTestServer } from './helpers.js';
import { playMatch } from './matches.js';
import { fairDie, diceCommitment, drawBotTable, usableBotTable, seatOrder } from '../src/referee.js';

// The die of roll n under a seed, computed here with node's own crypto, apart
// from the server's implementation: the first byte below 252 of
// HMAC-SHA-256(seed, "n"), mod 6, plus 1 ("n:1", "n:2"... if none is).
function expectedDie(seedHex, n) {
  for (let k = 0; ; k++) {
    const digest = createHmac('sha256', Buffer.from(seedHex, 'hex')).update(k === 0 ? String(n) : `${n}:${k}`).digest();
    const b = digest.find((x) => x < 252);
    if (b !== undefined) return (b % 6) + 1;
  }
}

// Pearson's chi-square of counts against a uniform spread.
function chiSquare(counts) {
  const total = counts.reduce((a, b) => a + b, 0);
  const e = total / counts.length;
  return counts.reduce((s, c) => s + ((c - e) ** 2) / e, 0);
}
// 5 degrees of freedom: above this one time in a thousand.
const CHI2_5DF_999 = 20.52;

describe('fair dice and bot tables', () => {
  test('the server\'s draws: every die the keyed hash of its seed and number, uniform, committed to by the seed\'s SHA-256', () => {
    // seeded: a fixed seed for the uniformity bound, so it never flickers
    const seed = 'a5'.repeat(32);
    const counts = [0, 0, 0, 0, 0, 0];
    for (let n = 0; n < 30000; n++) counts[fairDie(seed, n) - 1]++;
    assert.ok(chiSquare(counts) < CHI2_5DF_999, `counts ${counts}`);
    for (let i = 0; i < 20; i++) {
      const s = randomBytes(32).toString('hex');
      assert.equal(diceCommitment(s), createHash('sha256').update(Buffer.from(s, 'hex')).digest('hex'));
      for (const n of [0, 1, 7, 99, 1000]) assert.equal(fairDie(s, n), expectedDie(s, n), `seed ${s} roll ${n}`);
    }
    assert.throws(() => fairDie('not hex', 0));
    assert.throws(() => fairDie(seed, -1));
  });

  test('bot tables: 100 values 1..6 uniform, 100 pauses from 2 to 2.5 s in the clients\' writing, a table the clients take', () => {
    // seeded, so the uniformity bound never flickers (the server's own source is node's crypto)
    let k = 0;
    const seeded = (min, max) => min + Math.floor((createHash('sha256').update(`bots ${k++}`).digest().readUInt32BE(0) / 2 ** 32) * (max - min));
    assert.ok(usableBotTable(drawBotTable()));
    const counts = [0, 0, 0, 0, 0, 0];
    for (let i = 0; i < 300; i++) {
      const table = drawBotTable(seeded);
      assert.ok(usableBotTable(table));
      const [values, pauses] = table.split(';').map((f) => f.split(','));
      assert.equal(values.length, 100);
      assert.equal(pauses.length, 100);
      for (const v of values) counts[Number(v) - 1]++;
      for (const p of pauses) {
        assert.match(p, /^2(\.[0-9]{1,6})?$/);
        assert.ok(Number(p) >= 2 && Number(p) <= 2.5, p);
      }
    }
    assert.ok(chiSquare(counts) < CHI2_5DF_999, `counts ${counts}`);
  });
});

// A started two-seat Quick match on the server `t`.
let n = 0;
async function started(t) {
  const [a, b] = [await t.player(`f${++n}@example.com`), await t.player(`f${++n}@example.com`)];
  a.send('makeGame', { user_id: a.id, bid_amount: '1000', game_type: '2', game_mode: '2' });
  const room = (await a.inbox.wait('gameCreated')).gameObject.roomId;
  b.send('makeGame', { user_id: b.id, bid_amount: '1000', game_type: '2', game_mode: '2' });
  await a.inbox.wait('gameJoined');
  const at = performance.now();
  a.send('eventData', { eventCode: '174', data: '', game_id: room });
  const seat = seatOrder([a.id, b.id], 0).map((id) => (id === a.id ? a : b));
  return { room, seat, at };
}

describe('a match\'s dice on the server', () => {
  let t;
  before(async () => { t = await startTestServer({ INITIAL_COINS: '100000', SOCKET_RATE: '100000' }); });
  after(() => t.close());

  test('the commitment comes at the start, the seed once nobody rolls any more, and every die verifies against them', async () => {
    const { room, seat } = await started(t);
    const commitments = await Promise.all(seat.map((p) => p.inbox.wait('eventData_lisner', (e) => e.eventCode === '180')));
    assert.equal(commitments[0].data, commitments[1].data);
    assert.match(commitments[0].data, /^[0-9a-f]{64}$/);
    // the server's own dice, quickly: Quick mode, everyone racing
    await playMatch({ room, members: seat, order: null, mode: 2 });
    for (const p of seat) {
      const seed = (await p.inbox.wait('eventData_lisner', (e) => e.eventCode === '181')).data;
      assert.equal(createHash('sha256').update(Buffer.from(seed, 'hex')).digest('hex'), commitments[0].data);
      await p.inbox.wait('gameCompleted');
      const events = p.inbox.all('eventData_lisner');
      const dice = events.filter((e) => e.eventCode === '50').map((e) => e.data.split(';').map(Number));
      assert.ok(dice.length > 4);
      dice.forEach(([value, , k], i) => {
        assert.equal(k, i, 'numbered in order');
        assert.equal(value, expectedDie(seed, k), `die ${k}`);
      });
      assert.equal(events.filter((e) => e.eventCode === '181').length, 1);
      assert.ok(events.findIndex((e) => e.eventCode === '181') > events.findLastIndex((e) => e.eventCode === '50'), 'the seed after the last die');
    }
  });

});

// Short clocks, so that a stalled seat is passed within the test.
describe('the turn clock on the server', () => {
  let t;
  before(async () => {
    t = await startTestServer({ INITIAL_COINS: '100000', SOCKET_RATE: '100000', TURN_TIME_MS: '400', TURN_MARGIN_MS: '200' });
  });
  after(() => t.close());

  test('a stalled seat\'s turn is passed once its clock has run out, the "172" to every member; a crossing "172" of its own is refused', async () => {
    const { room, seat: [s0, s1], at } = await started(t);
    // seat 0 never rolls
    const pass = await s1.inbox.wait('eventData_lisner', (e) => e.eventCode === '172', 5000);
    assert.ok(performance.now() - at >= 600, 'not before the clock and its margin');
    assert.deepEqual(pass, { eventCode: '172', data: '0' });
    await s0.inbox.wait('eventData_lisner', (e) => e.eventCode === '172' && e.data === '0');
    assert.ok(t.logs.some((l) => l.includes('turn passed: the clock ran out') && l.includes(`room=${room}`) && l.includes(`user=${s0.id}`)));
    // seat 0's own time-out, late on the wire: not a second pass
    s0.send('eventData', { eventCode: '172', data: '0', game_id: room });
    // seat 1 plays its turn at once: the turn is its own
    s1.send('throwDice', { user_id: s1.id, game_id: room, dice_number: '0' });
    const die = await s0.inbox.wait('eventData_lisner', (e) => e.eventCode === '50');
    assert.match(die.data, /^[1-6];1;0$/);
    assert.ok(t.logs.some((l) => l.includes('event refused') && l.includes(`user=${s0.id}`) && l.includes('the server has passed this turn already')));
    assert.equal(s1.inbox.all('eventData_lisner').filter((e) => e.eventCode === '172' && e.data === '0').length, 1, 'one pass of seat 0');
    // and seat 1's clock, restarted by its roll, passes its turn in turn
    await s0.inbox.wait('eventData_lisner', (e) => e.eventCode === '172' && e.data === '1', 5000);
  });
});

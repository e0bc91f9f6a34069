import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { startTestServer } from './helpers.js';
import { SECTORS, TURN_COST, sectorFor, drawSector } from '../src/wheel.js';

test('the weighted draw: r from 1 to the total picks each sector for exactly its weight', () => {
  const total = SECTORS.reduce((s, x) => s + x.weight, 0);
  let r = 1;
  SECTORS.forEach((sector, k) => {
    assert.equal(sectorFor(r), k, `first r of sector ${k}`);
    r += sector.weight;
    assert.equal(sectorFor(r - 1), k, `last r of sector ${k}`);
  });
  assert.equal(r - 1, total);
  assert.equal(sectorFor(total), SECTORS.length - 1, 'the rarest, last sector can be drawn');
  assert.equal(sectorFor(1, [{ weight: 100 }, { weight: 100 }]), 0);
  assert.equal(sectorFor(101, [{ weight: 100 }, { weight: 100 }]), 1);
  assert.equal(sectorFor(200, [{ weight: 100 }, { weight: 100 }]), 1);
});

test('the server draws sectors in proportion to their weights', () => {
  const draws = 200_000;
  const total = SECTORS.reduce((s, x) => s + x.weight, 0);
  const seen = new Array(SECTORS.length).fill(0);
  for (let i = 0; i < draws; i++) seen[drawSector()]++;
  const chi2 = SECTORS.reduce((s, x, k) => {
    const expected = (draws * x.weight) / total;
    return s + (seen[k] - expected) ** 2 / expected;
  }, 0);
  // 7 degrees of freedom: 29.9 is the 0.01 % tail, so an honest draw fails this once in 10 000 runs
  assert.ok(chi2 < 29.9, `chi-square ${chi2.toFixed(1)} over ${JSON.stringify(seen)}`);
});

describe('the wheel over REST', () => {
  let t;
  before(async () => { t = await startTestServer({ INITIAL_COINS: '200', WHEEL_FREE_INTERVAL: '1' }); });
  after(() => t.close());

  const spin = (token, turn) => t.api('POST', 'users/wheel/spin', { body: { turn }, headers: { Authorization: token } });
  const coins = async (token) => (await t.api('GET', 'users/auth/me', { headers: { Authorization: token } })).json.user.coins;

  test('the wheel answers its sectors, the price and a free turn ready for a new player', async () => {
    const { token } = await t.signUp('wheel-state@example.com', 'W');
    const r = await t.api('GET', 'users/wheel', { headers: { Authorization: token } });
    assert.equal(r.status, 200, r.text);
    assert.deepEqual(r.json.wheel.sectors, SECTORS.map(({ label, reward }) => ({ label, reward })));
    assert.equal(r.json.wheel.turn_cost, TURN_COST);
    assert.equal(r.json.wheel.next_free_turn_in, 0);
  });

  test('a free turn credits its reward once per interval; a paid turn costs its price', async () => {
    const { token } = await t.signUp('wheel-turns@example.com', 'W');
    assert.equal((await spin(token, 'paid')).json.error.message, 'not_enough_coins', '200 coins do not pay for a turn');
    assert.equal(await coins(token), 200);

    const free = await spin(token, 'free');
    assert.equal(free.status, 200, free.text);
    const { sector, reward } = free.json.spin;
    assert.equal(reward, SECTORS[sector].reward);
    assert.equal(free.json.user.coins, 200 + reward);
    assert.equal(free.json.wheel.next_free_turn_in, 1);
    assert.equal(await coins(token), 200 + reward);

    const again = await spin(token, 'free');
    assert.equal(again.json.error.message, 'free_turn_not_ready');
    assert.equal(await coins(token), 200 + reward);

    const paid = await spin(token, 'paid');
    assert.equal(paid.status, 200, paid.text);
    assert.equal(paid.json.user.coins, 200 + reward - TURN_COST + paid.json.spin.reward);

    await sleep(1100);
    assert.equal((await spin(token, 'free')).status, 200, 'the next free turn after the interval');
  });

  test('free turns asked for at once from several devices: exactly one is taken', async () => {
    const { token } = await t.signUp('wheel-race@example.com', 'W');
    const answers = await Promise.all(Array.from({ length: 8 }, () => spin(token, 'free')));
    const taken = answers.filter((a) => !a.json.error);
    assert.equal(taken.length, 1, answers.map((a) => a.text).join('\n'));
    assert.equal(await coins(token), 200 + taken[0].json.spin.reward);
  });

  test('a spin without a valid token or a turn kind is refused', async () => {
    const { token } = await t.signUp('wheel-bad@example.com', 'W');
    assert.equal((await spin('nope', 'free')).json.error.message, 'invalid_token');
    assert.equal((await spin(token, 'huge')).json.error.message, 'invalid_input');
    assert.equal((await t.api('GET', 'users/wheel')).json.error.message, 'invalid_token');
    assert.equal(await coins(token), 200);
  });
});

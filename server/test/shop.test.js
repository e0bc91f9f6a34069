import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startTestServer } from './helpers.js';

describe('the shop over REST', () => {
  let t;
  before(async () => { t = await startTestServer({ INITIAL_COINS: '6000' }); });
  after(() => t.close());

  const buy = (token, kind, pack) => t.api('POST', 'users/shop/buy', { body: { kind, pack }, headers: { Authorization: token } });
  const owned = async (token) => (await t.api('GET', 'users/shop', { headers: { Authorization: token } })).json.owned;
  const coins = async (token) => (await t.api('GET', 'users/auth/me', { headers: { Authorization: token } })).json.user.coins;

  test('a pack is paid at its price once and owned from then on, on every device', async () => {
    const { token } = await t.signUp('shop-buy@example.com', 'S');
    assert.deepEqual(await owned(token), { chat: [], emoji: [] });
    const r = await buy(token, 'chat', 1);  // "Emoticons", 5000
    assert.equal(r.status, 200, r.text);
    assert.equal(r.json.user.coins, 1000);
    assert.deepEqual(r.json.owned, { chat: [1], emoji: [] });
    assert.equal((await buy(token, 'chat', 1)).json.error.message, 'already_owned');
    const second = await buy(token, 'emoji', 1);  // 1000: exactly the balance left
    assert.equal(second.status, 200, second.text);
    assert.equal(second.json.user.coins, 0);
    // Another sign-in of the same account sees the same packs.
    const again = await t.api('POST', 'users/auth/sign_in', { body: { user: { email: 'shop-buy@example.com', password: 'secret1' } } });
    assert.deepEqual(await owned(again.json.token), { chat: [1], emoji: [1] });
  });

  test('a refused purchase takes nothing and records nothing', async () => {
    const { token } = await t.signUp('shop-refused@example.com', 'S');
    const cases = [
      ['chat', 2, 'not_enough_coins'],  // 10 000 for 6 000 coins
      ['emoji', 0, 'invalid_input'],    // the free pack is not sold
      ['emoji', 6, 'invalid_input'],
      ['chat', '1', 'invalid_input'],
      ['coins', 1, 'invalid_input'],
      ['__proto__', 0, 'invalid_input'],
    ];
    for (const [kind, pack, why] of cases) {
      assert.equal((await buy(token, kind, pack)).json.error.message, why, `${kind} ${pack}`);
    }
    assert.equal(await coins(token), 6000);
    assert.deepEqual(await owned(token), { chat: [], emoji: [] });
    assert.equal((await buy('nope', 'chat', 0)).json.error.message, 'invalid_token');
  });

  test('the same pack bought at once from several devices is paid once', async () => {
    const { token } = await t.signUp('shop-race@example.com', 'S');
    const answers = await Promise.all(Array.from({ length: 6 }, () => buy(token, 'chat', 0)));
    assert.equal(answers.filter((a) => !a.json.error).length, 1, answers.map((a) => a.text).join('\n'));
    assert.equal(await coins(token), 5000);
  });
});

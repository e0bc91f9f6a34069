import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { startTestServer, BACKEND } from './helpers.js';
import { SignupLimit } from '../src/ratelimit.js';
import { loadConfig } from '../src/config.js';

// New accounts per client address and day are limited (SIGNUP_LIMIT), so
// that the coins of fresh accounts cannot be fed into one. The tests name
// their addresses through one trusted proxy's X-Forwarded-For.

const from = (address) => ({ 'X-Forwarded-For': address });
const guestId = () => randomBytes(12).toString('hex');
const secret = () => randomBytes(24).toString('hex');

describe('new accounts per address', () => {
  let t;
  let n = 0;
  before(async () => { t = await startTestServer({ SIGNUP_LIMIT: '3', TRUST_PROXY: '1' }); });
  after(() => t.close());

  const signUp = (address, email = `n${++n}@example.com`) => t.api('POST', 'users/auth/sign_up', {
    headers: address ? from(address) : {}, body: { user: { email, password: 'secret1', nick_name: 'N' } },
  });
  const guest = (address, id = guestId(), key = secret()) => t.api('POST', 'users/auth/social_sign_in', {
    headers: from(address), body: { user: { social_type: 'guest', social_id: id, access_token: key } },
  });
  const refused = (r) => r.json?.error?.code === 429 && r.json.error.message === 'too_many_accounts';

  test('e-mail sign-ups and first guest sign-ins count together; sign-ins and refused requests do not', async () => {
    const a = '203.0.113.7';
    // refused sign-ups (invalid, taken) make no account and cost nothing
    const taken = await signUp('198.51.100.1');
    for (let i = 0; i < 4; i++) assert.equal((await signUp(a, 'not-an-address')).json.error.message, 'invalid_email');
    assert.equal((await signUp(a, taken.json.user.email)).json.error.message, 'email_taken');
    const known = { id: guestId(), key: secret() };
    assert.ok((await guest('198.51.100.2', known.id, known.key)).json.token);

    assert.ok((await signUp(a)).json.token);
    assert.ok((await guest(a)).json.token);
    const third = await signUp(a);
    assert.ok(third.json.token);
    for (const r of [await signUp(a), await guest(a)]) {
      assert.equal(r.status, 200, 'a refusal the user can read');
      assert.ok(refused(r), r.text);
      assert.match(r.json.error.reason, /Too many new accounts/);
    }
    // what exists goes on working from that address
    assert.ok((await guest(a, known.id, known.key)).json.token, 'a known guest signs in');
    const signIn = await t.api('POST', 'users/auth/sign_in', { headers: from(a), body: { user: { email: third.json.user.email, password: 'secret1' } } });
    assert.ok(signIn.json.token);
    // another address has its own count; this machine's own players are not counted
    assert.ok((await signUp('203.0.113.8')).json.token);
    for (let i = 0; i < 5; i++) assert.ok((await signUp(null)).json.token);
    assert.ok(t.logs.some((l) => l.includes('sign-up refused: too many new accounts')));
  });
});

test('the count opens a day with the first new account, per address; SIGNUP_LIMIT 0 counts nothing', () => {
  let now = 0;
  const limit = new SignupLimit(2, () => now);
  try {
    assert.deepEqual([limit.take('a'), limit.take('a'), limit.take('b'), limit.take('a')], [true, true, true, false]);
    now = 24 * 3600 * 1000 - 1;
    assert.equal(limit.take('a'), false, 'still the same day');
    now += 1;
    assert.deepEqual([limit.take('a'), limit.take('a'), limit.take('a')], [true, true, false], 'a new day');
  } finally {
    limit.stop();
  }
  assert.equal(loadConfig({}).signupLimit, 10);
  assert.equal(loadConfig({ SIGNUP_LIMIT: '0' }).signupLimit, 0);
  assert.throws(() => loadConfig({ SIGNUP_LIMIT: '-1' }));
});

test('with Redis, every process draws from one count per address', { skip: BACKEND.redis ? false : 'needs the Redis of the shared pass' }, async () => {
  const env = { SIGNUP_LIMIT: '3', TRUST_PROXY: '1', REDIS_PREFIX: `signups${process.pid}:` };
  const [a, b] = [await startTestServer(env), await startTestServer(env)];
  try {
    const signUp = (s, i) => s.api('POST', 'users/auth/sign_up', {
      headers: from('203.0.113.9'), body: { user: { email: `r${i}@example.com`, password: 'secret1', nick_name: 'R' } },
    });
    const answers = [await signUp(a, 1), await signUp(b, 2), await signUp(a, 3), await signUp(b, 4)];
    assert.deepEqual(answers.map((r) => Boolean(r.json.token)), [true, true, true, false]);
    assert.equal(answers[3].json.error.message, 'too_many_accounts');
  } finally {
    await a.close();
    await b.close();
  }
});

describe('SIGNUP_LIMIT 0', () => {
  let t;
  before(async () => { t = await startTestServer({ SIGNUP_LIMIT: '0', TRUST_PROXY: '1' }); });
  after(() => t.close());

  test('no limit', async () => {
    for (let i = 0; i < 12; i++) {
      const r = await t.api('POST', 'users/auth/sign_up', { headers: from('203.0.113.10'), body: { user: { email: `z${i}@example.com`, password: 'secret1', nick_name: 'Z' } } });
      assert.ok(r.json.token, r.text);
    }
  });
});

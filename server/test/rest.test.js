import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { once } from 'node:events';
import { startTestServer, BACKEND } from './helpers.js';
import { loadConfig } from '../src/config.js';
import { startServer } from '../src/app.js';
import { SCHEMA_VERSION } from '../src/db.js';
import { encodeSuccess, NICK_LIMIT } from '../src/rest.js';

const USER_TYPES = {
  id: 'number', email: 'string', devise_id: 'string', devise_type: 'string', image: 'object',
  nick_name: 'string', admin: 'boolean', notification_toogle: 'boolean', is_delete: 'boolean',
  created_at: 'string', updated_at: 'string', coins: 'number', total_earning: 'number', avatar: 'string',
  game_played: 'number', two_player_wins: 'number', four_player_wins: 'number',
};

function assertUserRecord(u) {
  for (const [k, t] of Object.entries(USER_TYPES)) assert.equal(typeof u[k], t, `member ${k}`);
  assert.ok('lat' in u && 'lng' in u && 'url' in u.image);
  assert.ok(!Number.isNaN(Date.parse(u.created_at)));
}

function assertErrorAnswer(r, code) {
  assert.equal(r.status, 200, r.text);
  assert.equal(r.json.error.code, code, r.text);
  assert.equal(typeof r.json.error.message, 'string');
  assert.ok(r.json.error.reason.length > 0);
  assert.ok(r.text.includes('error'), 'the client recognises error answers by this word');
}

describe('accounts over REST', () => {
  let t;
  before(async () => { t = await startTestServer({ INITIAL_COINS: '7000' }); });
  after(() => t.close());

  test('sign-up answers a token and the full user record, and the token fetches the profile', async () => {
    const r = await t.api('POST', 'users/auth/sign_up', { body: { user: { email: 'ann@example.com', password: 'secret1', nick_name: 'Ann' } } });
    assert.equal(r.status, 200);
    assert.match(r.json.token, /^[A-Za-z0-9_-]{43}$/);
    assertUserRecord(r.json.user);
    assert.equal(r.json.user.email, 'ann@example.com');
    assert.equal(r.json.user.nick_name, 'Ann');
    assert.equal(r.json.user.coins, 7000);
    assert.equal(r.json.user.avatar, '0');

    const me = await t.api('GET', 'users/auth/me', { headers: { Authorization: r.json.token, DeviceId: 'dev-42' } });
    assert.equal(me.status, 200);
    assertUserRecord(me.json.user);
    assert.equal(me.json.user.id, r.json.user.id);
    assert.equal(me.json.user.devise_id, 'dev-42');
  });

  test('sign-up refusals come as error answers with a reason and create nothing', async () => {
    await t.signUp('taken@example.com', 'Taken');
    const cases = [
      [{ email: 'not-an-address', password: 'secret1', nick_name: 'X' }, 422],
      [{ email: 'x@example.com', password: '12345', nick_name: 'X' }, 422],
      [{ email: 'x@example.com', password: 'secret1', nick_name: '' }, 422],
      [{ email: 'x@example.com', password: 'secret1', nick_name: null }, 422],
      [{ email: 'x@example.com', password: 123456, nick_name: 'X' }, 422],
      [{ email: 'taken@example.com', password: 'secret1', nick_name: 'Again' }, 409],
      [{ email: 'TAKEN@example.com', password: 'secret1', nick_name: 'Again' }, 409],
      // control characters, as in names: SQLite would compare such text only up to a NUL
      [{ email: 'a\u0000x@example.com', password: 'secret1', nick_name: 'X' }, 422],
      [{ email: 'taken@example.com\u0000', password: 'secret1', nick_name: 'X' }, 422],
      [{ email: 'a\u0007b@example.com', password: 'secret1', nick_name: 'X' }, 422],
      [{ email: 'a\u001fb@example.com', password: 'secret1', nick_name: 'X' }, 422],
      [{ email: 'a\u007fb@example.com', password: 'secret1', nick_name: 'X' }, 422],
    ];
    for (const [user, code] of cases) {
      assertErrorAnswer(await t.api('POST', 'users/auth/sign_up', { body: { user } }), code);
    }
    assertErrorAnswer(await t.api('POST', 'users/auth/sign_up', { body: { nothing: 1 } }), 422);
    const x = await t.api('POST', 'users/auth/sign_in', { body: { user: { email: 'x@example.com', password: 'secret1' } } });
    assertErrorAnswer(x, 401);
    // an address with a NUL never signs in to the account before the NUL
    const nul = await t.api('POST', 'users/auth/sign_in', { body: { user: { email: 'taken@example.com\u0000y', password: 'secret1' } } });
    assertErrorAnswer(nul, 401);
  });

  test('sign-in gives a fresh token; wrong password and unknown e-mail get the same refusal', async () => {
    const up = await t.signUp('bob@example.com', 'Bob', 'hunter22');
    const r = await t.api('POST', 'users/auth/sign_in', { body: { user: { email: 'bob@example.com', password: 'hunter22' } } });
    assert.equal(r.status, 200);
    assert.notEqual(r.json.token, up.token);
    assert.equal(r.json.user.id, up.user.id);
    assertUserRecord(r.json.user);
    // e-mail kept as given, matched in any case
    const caps = await t.api('POST', 'users/auth/sign_in', { body: { user: { email: 'BOB@example.com', password: 'hunter22' } } });
    assert.equal(caps.json.user.email, 'bob@example.com');

    const wrong = await t.api('POST', 'users/auth/sign_in', { body: { user: { email: 'bob@example.com', password: 'hunter23' } } });
    const unknown = await t.api('POST', 'users/auth/sign_in', { body: { user: { email: 'nobody@example.com', password: 'hunter22' } } });
    assertErrorAnswer(wrong, 401);
    assert.deepEqual(unknown.json, wrong.json);
    // both tokens stay valid: one per device
    for (const token of [up.token, r.json.token]) {
      assert.equal((await t.api('GET', 'users/auth/me', { headers: { Authorization: token } })).json.user.id, up.user.id);
    }
  });

  test('a missing, unknown or revoked token is an error answer', async () => {
    const up = await t.signUp('tok@example.com', 'Tok');
    assertErrorAnswer(await t.api('GET', 'users/auth/me'), 401);
    assertErrorAnswer(await t.api('GET', 'users/auth/me', { headers: { Authorization: 'x'.repeat(43) } }), 401);
    assertErrorAnswer(await t.api('PUT', 'users/auth/update_profile', { headers: { Authorization: 'nope' }, body: { user: { nick_name: 'Z' } } }), 401);

    const out = await t.api('POST', 'users/auth/sign_out', { headers: { Authorization: up.token } });
    assert.equal(out.json.success, true);
    assertErrorAnswer(await t.api('GET', 'users/auth/me', { headers: { Authorization: up.token } }), 401);
  });

  test('profile update changes nick name and avatar; coins only go down', async () => {
    const { token } = await t.signUp('prof@example.com', 'Prof');
    const put = (user) => t.api('PUT', 'users/auth/update_profile', { headers: { Authorization: token }, body: { user } });
    const me = async () => (await t.api('GET', 'users/auth/me', { headers: { Authorization: token } })).json.user;

    let r = await put({ nick_name: 'Professor', avatar: '5' });
    assert.equal(r.status, 200);
    assertUserRecord(r.json.user);
    assert.equal(r.json.user.nick_name, 'Professor');
    assert.equal(r.json.user.avatar, '5');
    r = await put({ nick_name: null, avatar: 'fb' });
    assert.equal(r.json.user.nick_name, 'Professor', 'null leaves the nick name');
    assert.equal(r.json.user.avatar, 'fb');

    r = await put({ coins: '6000' });
    assert.equal(r.json.user.coins, 6000);
    for (const [user, code] of [
      [{ coins: '6001' }, 422],
      [{ coins: '5500' }, 422],
      [{ coins: 5000 }, 422],
      [{ coins: '-5' }, 422],
      [{ coins: '99999999999' }, 422],
      [{ avatar: 'picture.png' }, 422],
      [{ nick_name: 'x'.repeat(65) }, 422],
      [{ nick_name: 'Sneaky', coins: '9000' }, 422],
    ]) {
      assertErrorAnswer(await put(user), code);
    }
    const after = await me();
    assert.equal(after.coins, 6000);
    assert.equal(after.nick_name, 'Professor', 'a refused update changes nothing');
  });

  test('a nick name holds at most NICK_LIMIT characters at sign-up and in a profile update', async () => {
    assert.equal(NICK_LIMIT, 20, 'the client\'s name fields and texts are made for 20');
    const cases = [
      // characters are code points: an accent or an emoji counts once
      ['A'.repeat(20), true],
      ['\u00e9'.repeat(20), true],
      ['\u{1F600}'.repeat(20), true],
      ['  ' + 'B'.repeat(20) + '  ', true],
      ['A'.repeat(21), false],
      ['\u{1F600}'.repeat(21), false],
    ];
    let n = 0;
    for (const [nick, taken] of cases) {
      const email = `limit${++n}@example.com`;
      const up = await t.api('POST', 'users/auth/sign_up', { body: { user: { email, password: 'secret1', nick_name: nick } } });
      const acc = await t.signUp(`limit-put${n}@example.com`, 'Short');
      const put = await t.api('PUT', 'users/auth/update_profile', { headers: { Authorization: acc.token }, body: { user: { nick_name: nick } } });
      for (const r of [up, put]) {
        if (taken) assert.equal(r.json.user.nick_name, nick.trim(), r.text);
        else {
          assertErrorAnswer(r, 422);
          assert.match(r.json.error.reason, /at most 20 characters/);
        }
      }
    }
  });

  test('success answers never contain the word the client takes for an error', async () => {
    const r = await t.api('POST', 'users/auth/sign_up', { body: { user: { email: 'error@example.com', password: 'secret1', nick_name: 'Terror Error' } } });
    assert.ok(!r.text.includes('error') && !r.text.includes('Error'), r.text);
    assert.equal(r.json.user.nick_name, 'Terror Error');
    assert.equal(r.json.user.email, 'error@example.com');
    assert.equal(r.json.error, undefined);
  });

  test('the success encoding keeps every value and never spells the word', () => {
    const values = ['error', 'ERROR Error eRror', '\\error', '\\\\error', '"error"', 'a\u001error', '\ud83error', '\u001Error', '\\u0065rror'];
    for (const v of values) {
      const text = encodeSuccess({ user: { nick_name: v } });
      assert.ok(!text.includes('error'), text);
      assert.equal(JSON.parse(text).user.nick_name, v, text);
    }
  });

  test('requests no client sends get a non-success status with an error body', async () => {
    const cases = [
      ['GET', 'users/auth/nothing', undefined, 404],
      ['GET', 'users/auth/sign_in', undefined, 405],
      ['POST', 'users/auth/sign_in', '{"user":', 400],
      ['POST', 'users/auth/sign_in', '[1,2]', 400],
      ['POST', 'users/auth/sign_up', JSON.stringify({ user: { email: 'big@example.com', password: 'secret1', nick_name: 'x'.repeat(70 * 1024) } }), 413],
    ];
    for (const [method, path, raw, status] of cases) {
      const r = await t.api(method, path, { raw });
      assert.equal(r.status, status, `${method} ${path}`);
      assert.equal(r.json.error.code, status);
    }
    assert.equal((await t.api('POST', 'users/auth/sign_in', { body: { user: { email: 'big@example.com', password: 'secret1' } } })).json.error.code, 401);
  });

  test('passwords and tokens are stored only as hashes', async () => {
    const { token } = await t.signUp('hash@example.com', 'Hash', 'plain-pass-1');
    const { db } = t.server;
    const row = await db.get('SELECT * FROM users WHERE email = ?', ['hash@example.com']);
    const tokens = await db.query('SELECT token_hash FROM tokens WHERE user_id = ?', [row.id]);
    assert.match(row.password_hash, /^scrypt\$1024\$8\$1\$[^$]+\$[^$]+$/);
    assert.ok(!row.password_hash.includes('plain-pass-1'));
    assert.equal(tokens.length, 1);
    assert.notEqual(tokens[0].token_hash, token);
    assert.match(tokens[0].token_hash, /^[0-9a-f]{64}$/);
  });

  test('no log line carries a password or token', () => {
    const text = t.logs.join('\n');
    assert.ok(t.logs.length > 0);
    for (const secret of ['secret1', 'hunter22', 'plain-pass-1']) assert.ok(!text.includes(secret), secret);
    assert.ok(!/[A-Za-z0-9_-]{43}/.test(text), 'no token-shaped text');
  });
});

describe('coin totals and prices', () => {
  let t;
  // A balance past 2^31 - 1, as a busy player's reaches.
  before(async () => { t = await startTestServer({ INITIAL_COINS: '3000000000' }); });
  after(() => t.close());

  test('a purchase lowers a 64-bit balance by a known price only', async () => {
    const { token, user } = await t.signUp('rich@example.com', 'Rich');
    assert.equal(user.coins, 3000000000);
    const put = (coins) => t.api('PUT', 'users/auth/update_profile', { headers: { Authorization: token }, body: { user: { coins } } });
    const cases = [
      ['2999999000', 2999999000], // an emoji pack of 1 000
      ['2999749000', 2999749000], // the dearest phrase pack, 250 000
      ['2999748700', 2999748700], // a paid wheel turn, 300
    ];
    for (const [coins, expected] of cases) {
      const r = await put(coins);
      assert.equal(r.status, 200, r.text);
      assert.equal(r.json.user.coins, expected);
    }
    const unknown = await put('2999748699');
    assertErrorAnswer(unknown, 422);
    assert.equal(unknown.json.error.message, 'coins_unknown_price');
    for (const coins of [String(Number.MAX_SAFE_INTEGER + 1), '12345678901234567', '3000000000']) {
      assertErrorAnswer(await put(coins), 422);
    }
    const me = await t.api('GET', 'users/auth/me', { headers: { Authorization: token } });
    assert.equal(me.json.user.coins, 2999748700, 'refused updates change nothing');
  });

  test('a 64-bit value comes back from PostgreSQL as an exact number, or its query fails', {
    skip: !BACKEND.postgres && 'a PostgreSQL matter, run in the shared pass',
  }, async () => {
    const { db } = t.server;
    const top = await db.get('SELECT CAST(? AS BIGINT) AS v', [String(Number.MAX_SAFE_INTEGER)]);
    assert.equal(top.v, Number.MAX_SAFE_INTEGER);
    await assert.rejects(db.get('SELECT CAST(? AS BIGINT) AS v', ['9007199254740993']), RangeError);
  });
});

describe('guest sign-in', () => {
  let t;
  before(async () => { t = await startTestServer(); });
  after(() => t.close());

  const signIn = (social_id, access_token, extra = {}) => t.api('POST', 'users/auth/social_sign_in', {
    body: { user: { social_type: 'guest', access_token, social_id, devise_id: 'dev-g', devise_type: 'android', email: '', nick_name: '', ...extra } },
  });
  const id = 'a1b2c3d4e5f60718293a4b5c6d7e8f90';
  const secret = 'f'.repeat(24) + '0123456789abcdef0123456789abcdef0123456789ab';

  test('the first sign-in makes an account bound to the device secret; the same pair signs in again', async () => {
    const first = await signIn(id, secret);
    assert.equal(first.status, 200, first.text);
    assertUserRecord(first.json.user);
    assert.equal(first.json.user.nick_name, 'Guest');
    assert.equal(first.json.user.email, '');
    const again = await signIn(id, secret, { devise_id: 'dev-h' });
    assert.equal(again.json.user.id, first.json.user.id);
    assert.equal(again.json.user.devise_id, 'dev-h');
    assert.notEqual(again.json.token, first.json.token);
    const me = await t.api('GET', 'users/auth/me', { headers: { Authorization: again.json.token } });
    assert.equal(me.json.user.id, first.json.user.id);
    const other = await signIn('b'.repeat(32), secret, { nick_name: 'Visitor' });
    assert.notEqual(other.json.user.id, first.json.user.id, 'another id is another account');
    assert.equal(other.json.user.nick_name, 'Visitor');
  });

  test('a wrong secret or a malformed id or secret is refused and makes nothing', async () => {
    await signIn('c'.repeat(32), secret);
    const wrong = await signIn('c'.repeat(32), secret.replace(/.$/, '0'));
    assertErrorAnswer(wrong, 401);
    assert.equal(wrong.json.error.message, 'guest_verification_failed');
    for (const [sid, tok] of [['short', secret], ['d'.repeat(32), 'too-short'], ['d'.repeat(32), null], [null, secret], ['d'.repeat(31) + '/', secret]]) {
      assertErrorAnswer(await signIn(sid, tok), 422);
    }
    const { db } = t.server;
    const made = await db.get("SELECT COUNT(*) AS n FROM social_logins WHERE social_type = 'guest' AND social_id = ?", ['d'.repeat(32)]);
    const hashes = (await db.query('SELECT secret_hash FROM guest_secrets')).map((r) => r.secret_hash);
    assert.equal(Number(made.n), 0);
    assert.ok(hashes.length > 0 && hashes.every((h) => /^[0-9a-f]{64}$/.test(h) && h !== secret), 'only hashes are kept');
    assert.ok(!t.logs.join('\n').includes(secret.slice(0, 40)), 'no log line carries a secret');
  });

  test('first sign-ins racing with one id make one account, and only the winner\'s secret signs in', async () => {
    const raced = 'e'.repeat(32);
    const secrets = ['1', '2', '3', '4'].map((c) => c.repeat(40));
    const answers = await Promise.all(secrets.map((s) => signIn(raced, s)));
    const won = answers.filter((r) => r.json.token);
    assert.equal(won.length, 1, answers.map((r) => r.text).join('\n'));
    for (const r of answers.filter((a) => !a.json.token)) assertErrorAnswer(r, 401);
    const winner = secrets[answers.indexOf(won[0])];
    assert.equal((await signIn(raced, winner)).json.user.id, won[0].json.user.id);
    const { db } = t.server;
    const rows = await db.get("SELECT COUNT(*) AS n FROM social_logins WHERE social_type = 'guest' AND social_id = ?", [raced]);
    assert.equal(Number(rows.n), 1);
  });
});

test('requests beyond the per-client rate are refused with a reason', async () => {
  const t = await startTestServer({ REST_RATE: '2' });
  try {
    const answers = [];
    for (let i = 0; i < 10; i++) answers.push(await t.api('GET', 'users/auth/me', { headers: { Authorization: 'x' } }));
    const limited = answers.filter((r) => r.json.error.code === 429);
    assert.ok(limited.length >= 5, `limited ${limited.length}`);
    for (const r of limited) assertErrorAnswer(r, 429);
  } finally {
    await t.close();
  }
});

test('the database survives a restart at the current schema (an SQLite file in WAL mode)', async () => {
  const t = await startTestServer();
  const { user } = await t.signUp('keep@example.com', 'Keep');
  await t.server.close();
  const again = await startServer(t.config, { logSink: () => {} });
  try {
    const r = await fetch(`http://127.0.0.1:${again.port}/api/v1/users/auth/sign_in`, {
      method: 'POST', body: JSON.stringify({ user: { email: 'keep@example.com', password: 'secret1' } }),
    }).then((x) => x.json());
    assert.equal(r.user.id, user.id);
    if (again.db.dialect === 'sqlite') assert.equal(again.db.raw.pragma('journal_mode', { simple: true }), 'wal');
    assert.equal(await again.db.schemaVersion(), SCHEMA_VERSION[again.db.dialect]);
  } finally {
    await again.close();
    await t.close();
  }
});

test('an in-memory database works', async () => {
  const s = await startServer(loadConfig({ PORT: '0', KESTROVA_DB: ':memory:', SCRYPT_N: '1024', LOG_LEVEL: 'silent' }));
  try {
    const r = await fetch(`http://127.0.0.1:${s.port}/api/v1/users/auth/sign_up`, {
      method: 'POST', body: JSON.stringify({ user: { email: 'm@example.com', password: 'secret1', nick_name: 'M' } }),
    }).then((x) => x.json());
    assert.equal(r.user.id, 1);
  } finally {
    await s.close();
  }
});

// A raw request, for request lines no HTTP client library would send.
async function rawRequest(port, text) {
  const c = connect(port, '127.0.0.1');
  await once(c, 'connect');
  c.end(text);
  let out = '';
  c.on('data', (d) => { out += d; });
  await once(c, 'close');
  return out;
}

test('a request line with a malformed absolute URL is answered 400 with an error body', async () => {
  const t = await startTestServer();
  try {
    for (const target of ['http://[x/api/v1/health', 'http://a:b:c/api/v1/users/auth/me', 'http://x:99999/api/v1/health']) {
      const out = await rawRequest(t.server.port, `GET ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`);
      assert.match(out, /^HTTP\/1\.1 400 /, target);
      assert.equal(JSON.parse(out.slice(out.indexOf('\r\n\r\n') + 4)).error.code, 400, target);
    }
    // and the server goes on answering
    assert.equal((await t.api('GET', 'health')).json.status, 'ok');
  } finally {
    await t.close();
  }
});

test('TRUST_PROXY: the rate limit counts the address the proxy saw, and only then', async () => {
  // REST_RATE 1: bursts of two requests per address
  const cases = [
    // [TRUST_PROXY, X-Forwarded-For of each request, how many are refused]
    ['0', ['10.0.0.1', '10.0.0.2', '10.0.0.3'], 1], // the header is ignored: one peer, one bucket
    ['1', ['10.0.0.1', '10.0.0.2', '10.0.0.3'], 0], // three clients behind one proxy
    ['1', ['forged-1, 10.0.0.9', 'forged-2, 10.0.0.9', 'forged-3, 10.0.0.9'], 1], // the client's own entries do not count
    ['2', ['10.0.0.5, 10.0.0.100', '10.0.0.5, 10.0.0.101', '10.0.0.5, 10.0.0.102'], 1], // two proxies: the entry two steps back
  ];
  for (const [trust, forwarded, refused] of cases) {
    const t = await startTestServer({ REST_RATE: '1', TRUST_PROXY: trust });
    try {
      const answers = [];
      for (const xff of forwarded) {
        answers.push(await t.api('GET', 'users/auth/me', { headers: { Authorization: 'x', 'X-Forwarded-For': xff } }));
      }
      const codes = answers.map((r) => r.json.error.code);
      assert.equal(codes.filter((c) => c === 429).length, refused, `TRUST_PROXY=${trust} ${forwarded.join(' | ')}: ${codes}`);
    } finally {
      await t.close();
    }
  }
});

test('tokens expire after TOKEN_TTL unused; use keeps them alive; signing out ends their connections', async () => {
  const t = await startTestServer({ TOKEN_TTL: '1' });
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const me = async (token) => (await t.api('GET', 'users/auth/me', { headers: { Authorization: token } })).json;
  try {
    const up = await t.signUp('ttl@example.com', 'Ttl');
    for (let i = 0; i < 3; i++) {
      await sleep(600);
      assert.equal((await me(up.token)).user?.id, up.user.id, `still in use after ${(i + 1) * 600} ms`);
    }
    await sleep(1300);
    assertErrorAnswer(await t.api('GET', 'users/auth/me', { headers: { Authorization: up.token } }), 401);
    const late = await t.connect(up.token);
    late.send('afterConnect', { user_id: String(up.user.id) });
    await late.inbox.wait('noUserFound');
    assertErrorAnswer(await t.api('POST', 'users/auth/sign_out', { headers: { Authorization: up.token } }), 401);
    const left = await t.server.db.get('SELECT COUNT(*) AS n FROM tokens WHERE user_id = ?', [up.user.id]);
    assert.equal(Number(left.n), 1, 'the expired token is still there until swept');
    const again = await t.api('POST', 'users/auth/sign_in', { body: { user: { email: 'ttl@example.com', password: 'secret1' } } });
    const kept = await t.server.db.query('SELECT token_hash FROM tokens WHERE user_id = ?', [up.user.id]);
    assert.equal(kept.length, 1, 'a new sign-in forgets the expired token');
    assert.ok(again.json.token);
  } finally {
    await t.close();
  }

  const s = await startTestServer();
  try {
    const up = await s.signUp('out@example.com', 'Out');
    const other = (await s.api('POST', 'users/auth/sign_in', { body: { user: { email: 'out@example.com', password: 'secret1' } } })).json.token;
    const [a1, a2, b] = [await s.connect(up.token), await s.connect(up.token), await s.connect(other)];
    const ended = Promise.all([a1, a2].map((p) => once(p.socket, 'disconnect')));
    assert.equal((await s.api('POST', 'users/auth/sign_out', { headers: { Authorization: `Bearer ${up.token}` } })).json.success, true);
    await ended;
    // the account's other token and its connection are untouched
    b.send('privateRoom', { user_id: String(up.user.id), bid_amount: '500' });
    await b.inbox.wait('gameCreated');
    assert.ok(b.socket.connected);
  } finally {
    await s.close();
  }
});

test('a busy server answers sign-ins at once with an error the client shows, instead of past its time-out', async () => {
  // one hash at a time at a real cost: 300 sign-ins in flight would take
  // about 300 × 0.2 s on four threads without the bound
  const t = await startTestServer({ SCRYPT_N: '65536', HASH_CONCURRENCY: '1', HASH_WAIT_MS: '200' });
  try {
    await t.signUp('busy@example.com', 'Busy');
    const signIn = () => t.api('POST', 'users/auth/sign_in', { body: { user: { email: 'busy@example.com', password: 'secret1' } } });
    const burst = Array.from({ length: 300 }, signIn);
    const began = performance.now();
    const late = await signIn();
    const lateMs = performance.now() - began;
    const answers = await Promise.all(burst);
    const busy = answers.filter((r) => r.json.error?.code === 503);
    assert.ok(busy.length > 0, 'some sign-ins were refused as busy');
    for (const r of busy) assertErrorAnswer(r, 503);
    assert.ok(answers.every((r) => r.json.error?.code === 503 || r.json.token), 'the rest signed in');
    assert.ok(late.json.token || late.json.error?.code === 503, late.text);
    assert.ok(lateMs < 12000, `the late sign-in was answered after ${Math.round(lateMs)} ms, past the client's 12 s`);
    assert.ok(t.logs.some((l) => l.includes('busy')));
  } finally {
    await t.close();
  }
});

test('signing out on one process ends the token\'s connections on another', {
  skip: !(BACKEND.redis && BACKEND.postgres) && 'needs the Redis and PostgreSQL of the shared pass',
}, async () => {
  const a = await startTestServer();
  const b = await startTestServer({ DATABASE_URL: a.config.databaseUrl, REDIS_URL: a.config.redisUrl, REDIS_PREFIX: a.config.redisPrefix });
  try {
    const up = await a.signUp('far@example.com', 'Far');
    const [onA, onB] = [await a.connect(up.token), await b.connect(up.token)];
    const ended = Promise.all([onA, onB].map((p) => once(p.socket, 'disconnect')));
    assert.equal((await b.api('POST', 'users/auth/sign_out', { headers: { Authorization: `Bearer ${up.token}` } })).json.success, true);
    await ended;
  } finally {
    await b.close();
    await a.close();
  }
});

import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startTestServer } from './helpers.js';
import { openDatabase } from '../src/db.js';
import { RESET_ATTEMPTS } from '../src/accounts.js';

const script = join(dirname(fileURLToPath(import.meta.url)), '..', 'scripts', 'reset-password.js');

describe('password reset by the operator\'s one-time code', () => {
  let t;
  let db;
  before(async () => {
    t = await startTestServer();
    db = await openDatabase(t.config);
  });
  after(async () => {
    await db.close();
    await t.close();
  });

  // What `npm run reset-password -- EMAIL` prints, against the test server's database.
  const operator = (...args) => {
    const env = { ...process.env, KESTROVA_DB: t.config.dbPath, LOG_LEVEL: 'silent' };
    if (t.config.databaseUrl) env.DATABASE_URL = t.config.databaseUrl;
    else delete env.DATABASE_URL;
    const r = spawnSync(process.execPath, [script, ...args], { env, encoding: 'utf8' });
    const code = /One-time code for \S+: ([A-Z0-9-]+)/.exec(r.stdout)?.[1];
    return { status: r.status, stdout: r.stdout, stderr: r.stderr, code };
  };
  const reset = (email, code, password) => t.api('POST', 'users/auth/reset_password', { body: { user: { email, code, password } } });
  const signIn = (email, password) => t.api('POST', 'users/auth/sign_in', { body: { user: { email, password } } });
  const refused = (r, code) => {
    assert.equal(r.status, 200, r.text);
    assert.equal(r.json.error?.code, code, r.text);
  };

  test('a code sets a new password once, ends the old sessions and signs in', async () => {
    const ann = await t.signUp('ann.reset@example.com', 'Ann', 'old-secret');
    const made = operator('ANN.RESET@example.com');
    assert.equal(made.status, 0, made.stderr);
    assert.match(made.code, /^[2-9A-HJ-NP-Z]{4}-[2-9A-HJ-NP-Z]{4}-[2-9A-HJ-NP-Z]{4}$/);
    assert.match(made.stdout, /within 30 minutes/);

    const row = await db.get('SELECT * FROM password_resets WHERE user_id = ?', [ann.user.id]);
    assert.match(row.code_hash, /^[0-9a-f]{64}$/, 'only a hash is kept');
    assert.ok(!row.code_hash.includes(made.code.replaceAll('-', '')));

    refused(await reset('ann.reset@example.com', made.code, '12345'), 422);  // a short password spends nothing
    // typed as a person may: lower case, spaces for the dashes
    const r = await reset('ann.reset@example.com', made.code.toLowerCase().replaceAll('-', ' '), 'new-secret');
    assert.equal(r.status, 200, r.text);
    assert.ok(r.json.token && r.json.user.id === ann.user.id, r.text);

    refused(await t.api('GET', 'users/auth/me', { headers: { Authorization: ann.token } }), 401);
    refused(await signIn('ann.reset@example.com', 'old-secret'), 401);
    assert.ok((await signIn('ann.reset@example.com', 'new-secret')).json.token);
    refused(await reset('ann.reset@example.com', made.code, 'third-secret'), 401);  // used once
    assert.equal(await db.get('SELECT * FROM password_resets WHERE user_id = ?', [ann.user.id]), undefined);
  });

  test('wrong, foreign, expired and worn-out codes are refused alike and change nothing', async () => {
    const ben = await t.signUp('ben.reset@example.com', 'Ben', 'ben-secret');
    await t.signUp('cy.reset@example.com', 'Cy', 'cy-secret');
    const bens = operator('ben.reset@example.com').code;
    const cys = operator('cy.reset@example.com').code;
    const other = operator('ben.reset@example.com').code;
    assert.notEqual(bens, other, 'codes are random');

    refused(await reset('ben.reset@example.com', bens, 'taken-over'), 401);  // replaced by the newer one
    refused(await reset('ben.reset@example.com', cys, 'taken-over'), 401);  // another account's
    refused(await reset('nobody@example.com', other, 'taken-over'), 401);
    refused(await reset('ben.reset@example.com', 'not a code', 'taken-over'), 401);

    // a few typing errors are forgiven; one more voids the code
    const wrongOf = (code) => (code.startsWith('2') ? `3${code.slice(1)}` : `2${code.slice(1)}`);
    const forgiven = operator('cy.reset@example.com').code;
    for (let i = 0; i < RESET_ATTEMPTS - 1; i++) refused(await reset('cy.reset@example.com', wrongOf(forgiven), 'cy-new'), 401);
    assert.ok((await reset('cy.reset@example.com', forgiven, 'cy-new-secret')).json.token);
    const worn = operator('ben.reset@example.com').code;
    for (let i = 0; i < RESET_ATTEMPTS; i++) refused(await reset('ben.reset@example.com', wrongOf(worn), 'taken-over'), 401);
    refused(await reset('ben.reset@example.com', worn, 'taken-over'), 401);

    const late = operator('ben.reset@example.com').code;
    await db.run('UPDATE password_resets SET expires_at = ? WHERE user_id = ?', [new Date(Date.now() - 1000).toISOString(), ben.user.id]);
    refused(await reset('ben.reset@example.com', late, 'taken-over'), 401);

    assert.ok((await signIn('ben.reset@example.com', 'ben-secret')).json.token, 'the password is unchanged');
    assert.ok(t.logs.every((l) => !JSON.stringify(l).includes(late.replaceAll('-', ''))), 'no code in the log');
  });

  test('the operator\'s command refuses an unknown address and a bad call', () => {
    const unknown = operator('nobody@example.com');
    assert.equal(unknown.status, 1);
    assert.match(unknown.stderr, /no e-mail account has the address nobody@example.com/);
    assert.equal(operator().status, 2);
    assert.equal(operator('a@example.com', 'b@example.com').status, 2);
  });
});

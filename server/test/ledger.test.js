import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { loadConfig } from '../src/config.js';
import { execFile } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import Database from 'better-sqlite3';
import { openDatabase, MIGRATIONS, SCHEMA_VERSION } from '../src/db.js';
import { createAccounts, tokenHash } from '../src/accounts.js';
import { createSettlement } from '../src/settlement.js';
import { backendEnv, BACKEND } from './helpers.js';

// How the ledger is stored, on the engine of this pass (SQLite, or
// PostgreSQL in the shared pass): every step once and whole, also when the
// same step arrives twice at once (as from two server processes), the
// closing of matches that nobody can finish, and the schema's steps.

const DB_MODULE = fileURLToPath(new URL('../src/db.js', import.meta.url));
const CONFIG_MODULE = fileURLToPath(new URL('../src/config.js', import.meta.url));
const COINS = 10000;
const BID = 1000;

describe('ledger', () => {
  let dir;
  let db;
  let accounts;
  let settlement;
  let users = 0;
  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'kestrova-ledger-'));
    db = await openDatabase(loadConfig({ KESTROVA_DB: join(dir, 'l.sqlite'), INITIAL_COINS: String(COINS), ...(await backendEnv()) }));
    accounts = createAccounts(db, { initialCoins: COINS, tokenTtlMs: 3600_000 });
    settlement = createSettlement(db, { owner: 'test-process' });
  });
  after(async () => {
    await db.close();
    rmSync(dir, { recursive: true, force: true });
  });

  const newUsers = async (n) => {
    const ids = [];
    for (let i = 0; i < n; i++) {
      const made = await accounts.signUp({ email: `l${++users}@example.com`, passwordHash: 'x', nickName: `L${users}` });
      ids.push(made.user.id);
    }
    return ids;
  };
  const coins = async (ids) => Promise.all(ids.map(async (id) => (await accounts.getUser(id)).coins));

  test('a start takes each bid once; a member who cannot cover it plays unpaid', async () => {
    const ids = await newUsers(3);
    // one short of the bid (set directly: a purchase lowers only by a shop price)
    await db.run('UPDATE users SET coins = ? WHERE id = ?', [BID - 1, ids[2]]);
    const { matchId, paid } = await settlement.start({ roomId: 'r-start', bid: BID, seats: 4, userIds: ids });
    assert.deepEqual(paid, ids.slice(0, 2));
    assert.deepEqual(await coins(ids), [COINS - BID, COINS - BID, BID - 1]);
    const m = await db.get('SELECT paid_count, owner FROM matches WHERE id = ?', [matchId]);
    assert.deepEqual([m.paid_count, m.owner], [2, 'test-process']);
  });

  test('the same place, or two places for one member, sent at once are applied once', async () => {
    const ids = await newUsers(2);
    const { matchId } = await settlement.start({ roomId: 'r-race', bid: BID, seats: 2, userIds: ids });
    const award = (userId, place) => settlement.award(matchId, userId, { place, prize: place === 1 ? 2 * BID : 0, win: place === 1 });
    const applied = await Promise.all([award(ids[0], 1), award(ids[0], 1), award(ids[1], 2), award(ids[1], 2)]);
    assert.equal(applied.filter(Boolean).length, 2, 'each report once');
    assert.deepEqual(await Promise.all([award(ids[0], 3), award(ids[1], 1)]), [false, false], 'a member placed, a place taken');
    const rows = await db.query('SELECT user_id, place, prize FROM match_members WHERE match_id = ? ORDER BY place', [matchId]);
    assert.deepEqual(rows.map((r) => [r.user_id, r.place, r.prize]), [[ids[0], 1, 2 * BID], [ids[1], 2, 0]]);
    assert.deepEqual(await coins(ids), [COINS + BID, COINS - BID], 'the pot is paid out once');
    assert.equal((await accounts.getUser(ids[0])).total_earning, 2 * BID);
    assert.equal((await accounts.getUser(ids[0])).two_player_wins, 1);
    const closes = await Promise.all([settlement.close(matchId), settlement.close(matchId)]);
    assert.deepEqual(closes.sort(), [false, true]);
    assert.equal(await settlement.award(matchId, ids[0], { place: 3, prize: 5, win: false }), false, 'nothing after the close');
  });

  test('accounts made at once for one address or one Facebook user are made once', async () => {
    const emails = ['race@example.com', 'RACE@example.com', 'Race@Example.com', 'race@example.com'];
    const made = await Promise.all(emails.map((email) => accounts.signUp({ email, passwordHash: 'x', nickName: 'Race' })));
    assert.equal(made.filter(Boolean).length, 1);
    const social = await Promise.all([1, 2, 3, 4].map(() => accounts.socialSignIn({
      socialType: 'facebook', socialId: 'race-1', email: 'fb.race@example.com', nickName: 'Fb', deviseId: '', deviseType: '',
    })));
    assert.equal(new Set(social.map((r) => r.user.id)).size, 1, 'one account');
    assert.equal(new Set(social.map((r) => r.token)).size, 4, 'a token each');
    assert.equal(social[0].user.email, 'fb.race@example.com');
  });

  // Matches left open by a process that died: what the members hold after
  // the close, by what happened before it.
  const CASES = [
    {
      name: 'nobody placed: every paying member gets the bid back',
      members: 2, seats: 2, steps: [], coins: [COINS, COINS],
    },
    {
      name: 'a member left: forfeits, the others get their bids back',
      members: 3, seats: 3, steps: [['depart', 2]], coins: [COINS, COINS, COINS - BID],
    },
    {
      name: 'a first place paid from a pot with the house\'s bids for two bots: the other member gets the bid back',
      members: 2, seats: 4, steps: [['award', 0, 1, 3 * BID]], coins: [COINS + 2 * BID, COINS],
    },
    {
      name: 'a first place paid among four members: what is left is shared by the three still playing',
      members: 4, seats: 4, steps: [['award', 3, 1, 3 * BID]], coins: [COINS - 667, COINS - 667, COINS - 667, COINS + 2 * BID],
    },
    {
      name: 'every place known and paid, the close lost: closed, nothing more paid',
      members: 2, seats: 2, steps: [['award', 1, 1, 2 * BID], ['award', 0, 2, 0]], coins: [COINS - BID, COINS + BID],
    },
  ];

  for (const c of CASES) {
    test(`closing an open match: ${c.name}`, async () => {
      const ids = await newUsers(c.members);
      const { matchId } = await settlement.start({ roomId: `r-${users}`, bid: BID, seats: c.seats, userIds: ids });
      for (const [step, who, place, prize] of c.steps) {
        if (step === 'depart') await settlement.depart(matchId, ids[who]);
        else assert.ok(await settlement.award(matchId, ids[who], { place, prize, win: place === 1 }));
      }
      // two processes closing it at once close it once
      const results = await Promise.all([settlement.recover(matchId), settlement.recover(matchId)]);
      assert.equal(results.filter((r) => r !== null).length, 1);
      assert.deepEqual(await coins(ids), c.coins);
      assert.equal(await settlement.recover(matchId), null);
      assert.equal(await settlement.award(matchId, ids[0], { place: 4, prize: 1, win: false }), false);
      assert.deepEqual(await coins(ids), c.coins);
      assert.ok(!(await settlement.openMatches('test-process')).some((m) => Number(m.id) === matchId));
    });
  }
});

describe('schema', () => {
  test('processes starting together on one new database take each step once', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'kestrova-schema-'));
    const env = { KESTROVA_DB: join(dir, 's.sqlite'), ...(await backendEnv()) };
    // each opens the database as a server start does, in a process of its own
    const child = `
      const { openDatabase } = await import(${JSON.stringify(DB_MODULE)});
      const { loadConfig } = await import(${JSON.stringify(CONFIG_MODULE)});
      const db = await openDatabase(loadConfig());
      console.log(await db.schemaVersion());
      await db.close();`;
    const runs = [1, 2, 3].map(() => new Promise((resolve) => {
      execFile(process.execPath, ['--input-type=module', '-e', child], { env: { PATH: process.env.PATH, ...env } },
        (err, stdout, stderr) => resolve({ code: err ? err.code ?? 1 : 0, out: stdout.trim(), err: stderr }));
    }));
    const db = await openDatabase(loadConfig(env));
    try {
      for (const r of await Promise.all(runs)) {
        assert.equal(r.code, 0, r.err);
        assert.equal(Number(r.out), SCHEMA_VERSION[db.dialect]);
      }
      const steps = await db.query('SELECT version FROM schema_migrations ORDER BY version');
      assert.deepEqual(steps.map((r) => Number(r.version)), MIGRATIONS[db.dialect].map((_, i) => i + 1));
    } finally {
      await db.close();
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test('an SQLite file from before the migrations table is brought forward with its accounts and tokens', {
    skip: BACKEND.postgres ? 'an SQLite matter, run in the embedded pass' : false,
  }, async () => {
    const dir = mkdtempSync(join(tmpdir(), 'kestrova-legacy-'));
    const file = join(dir, 'old.sqlite');
    // the file as the first release left it: two steps, counted in user_version
    const old = new Database(file);
    old.exec(MIGRATIONS.sqlite[0]);
    old.exec(MIGRATIONS.sqlite[1]);
    old.pragma('user_version = 2');
    const t = new Date().toISOString();
    old.prepare(`INSERT INTO users (email, nick_name, coins, created_at, updated_at) VALUES ('old@example.com', 'Old', 321, ?, ?)`).run(t, t);
    old.prepare('INSERT INTO tokens (token_hash, user_id, created_at) VALUES (?, 1, ?)').run(tokenHash('old-token'), t);
    old.close();
    const db = await openDatabase(loadConfig({ KESTROVA_DB: file }));
    try {
      assert.equal(await db.schemaVersion(), SCHEMA_VERSION.sqlite);
      const accounts = createAccounts(db, { initialCoins: 0, tokenTtlMs: 3600_000 });
      const user = await accounts.userByToken('old-token');
      assert.deepEqual([user?.email, user?.coins], ['old@example.com', 321]);
      const taken = await db.query('SELECT version, applied_at FROM schema_migrations ORDER BY version');
      assert.deepEqual(taken.map((r) => r.version), MIGRATIONS.sqlite.map((_, i) => i + 1));
      assert.equal(taken[0].applied_at, 'before schema_migrations');
    } finally {
      await db.close();
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

test('a process holds its liveness lock while it runs, also across a lost connection, and drops it at close', {
  skip: !BACKEND.postgres && 'a PostgreSQL matter, run in the shared pass',
}, async () => {
  const config = loadConfig(await backendEnv());
  const [running, watcher] = [await openDatabase(config), await openDatabase(config)];
  try {
    await running.holdOwner('proc-a');
    assert.equal(await watcher.ownerAlive('proc-a'), true);
    assert.equal(await watcher.ownerAlive('proc-b'), false);
    // the connection that holds the lock is cut from the server side
    const cut = await watcher.query(`SELECT pg_terminate_backend(pid) AS done FROM pg_locks
                                     WHERE locktype = 'advisory' AND granted AND pid <> pg_backend_pid()
                                       AND database = (SELECT oid FROM pg_database WHERE datname = current_database())`);
    assert.equal(cut.length, 1);
    let alive = false;
    for (let i = 0; i < 50 && !alive; i++) {
      await new Promise((r) => setTimeout(r, 100));
      alive = await watcher.ownerAlive('proc-a');
    }
    assert.ok(alive, 'the lock is taken again');
  } finally {
    await running.close();
  }
  try {
    assert.equal(await watcher.ownerAlive('proc-a'), false);
  } finally {
    await watcher.close();
  }
});

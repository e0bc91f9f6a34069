import { chmodSync, mkdirSync } from 'node:fs';
import { openSqlite } from './store/sqlite.js';
import { openPostgres } from './store/postgres.js';

// The data-access module: one asynchronous interface over the embedded SQLite
// file (the default) and PostgreSQL (DATABASE_URL), so that accounts.js and
// settlement.js are written once for both:
//
//   query(sql, params) → rows      get(sql, params) → row | undefined
//   run(sql, params) → { changes, rows }   (rows of a RETURNING clause)
//   transaction(async (tx) => ...) → what the function returns
//     (tx also has exec(sql) for several statements without parameters)
//   isUniqueViolation(error), schemaVersion(), close()
//   holdOwner(id), ownerAlive(id): whether the server process with that id
//     still runs (a session lock in PostgreSQL; SQLite serves one process)
//
// Statements use "?" placeholders and SQL that both engines read alike; a
// transaction's `tx.forUpdate` is appended to a SELECT whose rows the
// transaction goes on to change (a row lock in PostgreSQL; SQLite locks the
// whole file for a write transaction anyway). Inside a transaction only `tx`
// may be used, and nothing else may be awaited there: the transaction holds a
// connection (and in SQLite the only one) until it ends.
//
// Schema changes come as numbered steps per engine. The table
// schema_migrations records each step a database has taken (and when); the
// missing steps run at start, each in its own transaction, under a lock, so
// that processes starting together on one database take each step once.

const SQLITE_MIGRATIONS = [
  `CREATE TABLE users (
     id               INTEGER PRIMARY KEY AUTOINCREMENT,
     email            TEXT COLLATE NOCASE UNIQUE,
     password_hash    TEXT,
     nick_name        TEXT NOT NULL,
     avatar           TEXT NOT NULL DEFAULT '0',
     coins            INTEGER NOT NULL CHECK (coins >= 0),
     total_earning    INTEGER NOT NULL DEFAULT 0,
     game_played      INTEGER NOT NULL DEFAULT 0,
     two_player_wins  INTEGER NOT NULL DEFAULT 0,
     four_player_wins INTEGER NOT NULL DEFAULT 0,
     devise_id        TEXT NOT NULL DEFAULT '',
     devise_type      TEXT NOT NULL DEFAULT '',
     created_at       TEXT NOT NULL,
     updated_at       TEXT NOT NULL
   );
   CREATE TABLE social_logins (
     social_type TEXT NOT NULL,
     social_id   TEXT NOT NULL,
     user_id     INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
     created_at  TEXT NOT NULL,
     PRIMARY KEY (social_type, social_id)
   );
   CREATE TABLE tokens (
     token_hash   TEXT PRIMARY KEY,
     user_id      INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
     created_at   TEXT NOT NULL,
     revoked_at   TEXT
   );
   CREATE INDEX tokens_user ON tokens(user_id);`,

  `CREATE TABLE matches (
     id         INTEGER PRIMARY KEY AUTOINCREMENT,
     room_id    TEXT NOT NULL,
     bid        INTEGER NOT NULL,
     seats      INTEGER NOT NULL,
     paid_count INTEGER NOT NULL,
     started_at TEXT NOT NULL,
     settled_at TEXT
   );
   CREATE TABLE match_members (
     match_id INTEGER NOT NULL REFERENCES matches(id) ON DELETE CASCADE,
     user_id  INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
     paid     INTEGER NOT NULL,
     place    INTEGER,
     prize    INTEGER NOT NULL DEFAULT 0,
     departed INTEGER NOT NULL DEFAULT 0,
     PRIMARY KEY (match_id, user_id),
     UNIQUE (match_id, place)
   );`,

  // tokens expire unused; a match knows the process that runs it, so the
  // matches of a process that died can be closed; what a closed match gave
  // back is kept beside its prizes
  `ALTER TABLE tokens ADD COLUMN last_used_at TEXT;
   UPDATE tokens SET last_used_at = created_at;
   ALTER TABLE matches ADD COLUMN owner TEXT NOT NULL DEFAULT '';
   ALTER TABLE matches ADD COLUMN recovered INTEGER NOT NULL DEFAULT 0;
   ALTER TABLE match_members ADD COLUMN refund INTEGER NOT NULL DEFAULT 0;
   CREATE INDEX matches_open ON matches(owner) WHERE settled_at IS NULL;
   CREATE INDEX users_email_lower ON users(lower(email));`,

  // a guest account's device secret, as a hash only
  `CREATE TABLE guest_secrets (
     guest_id    TEXT PRIMARY KEY,
     secret_hash TEXT NOT NULL
   );`,

  // the time of the last free fortune-wheel turn, milliseconds since 1970
  `ALTER TABLE users ADD COLUMN wheel_free_at INTEGER NOT NULL DEFAULT 0;`,

  // the shop's packs an account owns, each bought once
  `CREATE TABLE purchases (
     user_id    INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
     kind       TEXT NOT NULL,
     pack       INTEGER NOT NULL,
     price      INTEGER NOT NULL,
     created_at TEXT NOT NULL,
     PRIMARY KEY (user_id, kind, pack)
   );`,

  // an operator's one-time code for a forgotten password, as a hash only
  `CREATE TABLE password_resets (
     user_id    INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
     code_hash  TEXT NOT NULL,
     expires_at TEXT NOT NULL,
     attempts   INTEGER NOT NULL DEFAULT 0
   );`,

  // places whose prize went back to the house (a bot's, or a member's who
  // played unpaid), so that closing a match counts what they took from the pot
  `CREATE TABLE house_places (
     match_id INTEGER NOT NULL REFERENCES matches(id) ON DELETE CASCADE,
     place    INTEGER NOT NULL,
     amount   INTEGER NOT NULL,
     PRIMARY KEY (match_id, place)
   );`,
];

// The same tables as the SQLite file has reached, in PostgreSQL's types:
// 64-bit counters and coins, times with their zone.
const POSTGRES_MIGRATIONS = [
  `CREATE TABLE users (
     id               BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
     email            TEXT,
     password_hash    TEXT,
     nick_name        TEXT NOT NULL,
     avatar           TEXT NOT NULL DEFAULT '0',
     coins            BIGINT NOT NULL CHECK (coins >= 0),
     total_earning    BIGINT NOT NULL DEFAULT 0,
     game_played      BIGINT NOT NULL DEFAULT 0,
     two_player_wins  BIGINT NOT NULL DEFAULT 0,
     four_player_wins BIGINT NOT NULL DEFAULT 0,
     devise_id        TEXT NOT NULL DEFAULT '',
     devise_type      TEXT NOT NULL DEFAULT '',
     created_at       TIMESTAMPTZ NOT NULL,
     updated_at       TIMESTAMPTZ NOT NULL
   );
   CREATE UNIQUE INDEX users_email_lower ON users (lower(email));
   CREATE TABLE social_logins (
     social_type TEXT NOT NULL,
     social_id   TEXT NOT NULL,
     user_id     BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
     created_at  TIMESTAMPTZ NOT NULL,
     PRIMARY KEY (social_type, social_id)
   );
   CREATE INDEX social_logins_user ON social_logins(user_id);
   CREATE TABLE tokens (
     token_hash   TEXT PRIMARY KEY,
     user_id      BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
     created_at   TIMESTAMPTZ NOT NULL,
     last_used_at TIMESTAMPTZ NOT NULL,
     revoked_at   TIMESTAMPTZ
   );
   CREATE INDEX tokens_user ON tokens(user_id);
   CREATE TABLE matches (
     id         BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
     room_id    TEXT NOT NULL,
     bid        BIGINT NOT NULL,
     seats      INTEGER NOT NULL,
     paid_count INTEGER NOT NULL,
     owner      TEXT NOT NULL DEFAULT '',
     started_at TIMESTAMPTZ NOT NULL,
     settled_at TIMESTAMPTZ,
     recovered  INTEGER NOT NULL DEFAULT 0
   );
   CREATE INDEX matches_open ON matches(owner) WHERE settled_at IS NULL;
   CREATE TABLE match_members (
     match_id BIGINT NOT NULL REFERENCES matches(id) ON DELETE CASCADE,
     user_id  BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
     paid     INTEGER NOT NULL,
     place    INTEGER,
     prize    BIGINT NOT NULL DEFAULT 0,
     refund   BIGINT NOT NULL DEFAULT 0,
     departed INTEGER NOT NULL DEFAULT 0,
     PRIMARY KEY (match_id, user_id),
     UNIQUE (match_id, place)
   );
   CREATE INDEX match_members_user ON match_members(user_id);`,

  `CREATE TABLE guest_secrets (
     guest_id    TEXT PRIMARY KEY,
     secret_hash TEXT NOT NULL
   );`,

  `ALTER TABLE users ADD COLUMN wheel_free_at BIGINT NOT NULL DEFAULT 0;`,

  `CREATE TABLE purchases (
     user_id    BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
     kind       TEXT NOT NULL,
     pack       INTEGER NOT NULL,
     price      BIGINT NOT NULL,
     created_at TIMESTAMPTZ NOT NULL,
     PRIMARY KEY (user_id, kind, pack)
   );`,

  `CREATE TABLE password_resets (
     user_id    BIGINT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
     code_hash  TEXT NOT NULL,
     expires_at TIMESTAMPTZ NOT NULL,
     attempts   INTEGER NOT NULL DEFAULT 0
   );`,

  `CREATE TABLE house_places (
     match_id BIGINT NOT NULL REFERENCES matches(id) ON DELETE CASCADE,
     place    INTEGER NOT NULL,
     amount   BIGINT NOT NULL,
     PRIMARY KEY (match_id, place)
   );`,
];

function checkVersion(current, steps) {
  if (current > steps.length) {
    throw new Error(`database schema version ${current} is newer than this server (${steps.length})`);
  }
}

const MIGRATIONS_TABLE = 'CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL)';
const versionOf = async (ex) => Number((await ex.get('SELECT MAX(version) AS v FROM schema_migrations'))?.v ?? 0);

// Takes the steps one transaction at a time; `lock(tx)` makes the other
// processes wait at the start of each transaction until it ends.
async function migrate(db, steps, lock) {
  for (;;) {
    const done = await db.transaction(async (tx) => {
      await lock(tx);
      const v = await versionOf(tx);
      checkVersion(v, steps);
      if (v === steps.length) return true;
      await tx.exec(steps[v]);
      await tx.run('INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)', [v + 1, new Date().toISOString()]);
      return false;
    });
    if (done) break;
  }
  db.schemaVersion = () => versionOf(db);
}

// SQLite: BEGIN IMMEDIATE is the lock. A file from before the migrations
// table kept its version in user_version; those steps are entered as taken.
async function migrateSqlite(db) {
  const { raw } = db;
  raw.transaction(() => {
    const exists = raw.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'").get();
    raw.exec(MIGRATIONS_TABLE);
    const legacy = exists ? 0 : raw.pragma('user_version', { simple: true });
    checkVersion(legacy, SQLITE_MIGRATIONS);
    const add = raw.prepare("INSERT INTO schema_migrations (version, applied_at) VALUES (?, 'before schema_migrations')");
    for (let v = 1; v <= legacy; v++) add.run(v);
  }).immediate();
  await migrate(db, SQLITE_MIGRATIONS, async () => {});
}

// Several processes may start at once on one database: the advisory lock
// lets one of them bring the schema forward while the others wait and then
// find nothing left to do.
const MIGRATION_LOCK = 4207311;

async function migratePostgres(db) {
  await migrate(db, POSTGRES_MIGRATIONS, async (tx) => {
    await tx.query('SELECT pg_advisory_xact_lock(?)', [MIGRATION_LOCK]);
    await tx.run(MIGRATIONS_TABLE);
  });
}

// Opens (and brings forward) the database the settings name.
export async function openDatabase(config, { log } = {}) {
  if (config.databaseUrl) {
    const db = await openPostgres(config.databaseUrl, { poolSize: config.databasePool, log });
    try {
      await migratePostgres(db);
    } catch (e) {
      await db.close();
      throw e;
    }
    return db;
  }
  if (config.dbFolder) {
    mkdirSync(config.dbFolder, { recursive: true, mode: 0o700 });
    chmodSync(config.dbFolder, 0o700);
  }
  const db = openSqlite(config.dbPath);
  try {
    await migrateSqlite(db);
  } catch (e) {
    db.raw.close();
    throw e;
  }
  return db;
}

export const SCHEMA_VERSION = { sqlite: SQLITE_MIGRATIONS.length, postgres: POSTGRES_MIGRATIONS.length };
// the steps themselves, for the tests that start from an older schema
export const MIGRATIONS = { sqlite: SQLITE_MIGRATIONS, postgres: POSTGRES_MIGRATIONS };

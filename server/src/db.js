import Database from 'better-sqlite3';

// Each entry moves the schema one version up; PRAGMA user_version records how
// far a database file has come, so an old file is brought forward at start.
const MIGRATIONS = [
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

  `CREATE TABLE guest_secrets (
     guest_id    TEXT PRIMARY KEY,
     secret_hash TEXT NOT NULL
   );`,
];

export function openDatabase(path) {
  const db = new Database(path);
  // WAL lets readers go on while a write commits; an in-memory database has
  // no journal file and keeps its own mode.
  if (path !== ':memory:') db.pragma('journal_mode = WAL');
  db.pragma('synchronous = NORMAL');
  db.pragma('foreign_keys = ON');
  db.pragma('busy_timeout = 5000');
  migrate(db);
  return db;
}

export function migrate(db) {
  const current = db.pragma('user_version', { simple: true });
  if (current > MIGRATIONS.length) {
    throw new Error(`database schema version ${current} is newer than this server (${MIGRATIONS.length})`);
  }
  for (let v = current; v < MIGRATIONS.length; v++) {
    db.transaction(() => {
      db.exec(MIGRATIONS[v]);
      db.pragma(`user_version = ${v + 1}`);
    })();
  }
}

export const SCHEMA_VERSION = MIGRATIONS.length;

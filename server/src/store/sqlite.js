import Database from 'better-sqlite3';

// The embedded database: one SQLite file, one connection. better-sqlite3 is
// synchronous, so the asynchronous interface shared with PostgreSQL is kept
// honest by a queue: every statement and every transaction takes the
// connection in turn. Without it a statement issued while a transaction
// awaits would run inside that transaction (and vanish with its rollback).

const UNIQUE = new Set(['SQLITE_CONSTRAINT_UNIQUE', 'SQLITE_CONSTRAINT_PRIMARYKEY']);

export function openSqlite(path) {
  const raw = new Database(path);
  // WAL lets readers go on while a write commits; an in-memory database has
  // no journal file and keeps its own mode.
  if (path !== ':memory:') raw.pragma('journal_mode = WAL');
  raw.pragma('synchronous = NORMAL');
  raw.pragma('foreign_keys = ON');
  raw.pragma('busy_timeout = 5000');

  const statements = new Map();
  const prepare = (sql) => {
    let s = statements.get(sql);
    if (!s) statements.set(sql, (s = raw.prepare(sql)));
    return s;
  };
  const exec = {
    query: async (sql, params = []) => prepare(sql).all(...params),
    get: async (sql, params = []) => prepare(sql).get(...params),
    run: async (sql, params = []) => {
      const s = prepare(sql);
      if (s.reader) return { changes: null, rows: s.all(...params) };
      const info = s.run(...params);
      return { changes: info.changes, rows: [] };
    },
    // several statements without parameters (schema steps)
    exec: async (sql) => { raw.exec(sql); },
    // row locks are not needed here: a transaction holds the whole file
    forUpdate: '',
  };

  let turn = Promise.resolve();
  const exclusive = (fn) => {
    const result = turn.then(fn);
    turn = result.catch(() => {});
    return result;
  };

  return {
    dialect: 'sqlite',
    raw,
    query: (sql, params) => exclusive(() => exec.query(sql, params)),
    get: (sql, params) => exclusive(() => exec.get(sql, params)),
    run: (sql, params) => exclusive(() => exec.run(sql, params)),
    // BEGIN IMMEDIATE takes the write lock up front, so two processes on one
    // file wait for each other (busy_timeout) instead of failing at their
    // first write. SQLite transactions are serializable: the row locks the
    // PostgreSQL steps take are implied.
    transaction: (fn) => exclusive(async () => {
      raw.exec('BEGIN IMMEDIATE');
      try {
        const out = await fn(exec);
        raw.exec('COMMIT');
        return out;
      } catch (e) {
        if (raw.inTransaction) raw.exec('ROLLBACK');
        throw e;
      }
    }),
    isUniqueViolation: (e) => UNIQUE.has(e?.code),
    // One server process per file, unless Redis tells which processes live:
    // another owner's matches found at start are of a process that is gone.
    holdOwner: async () => {},
    ownerAlive: async () => false,
    close: async () => {
      await turn;
      raw.close();
    },
  };
}

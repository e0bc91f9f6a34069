import pg from 'pg';

// The shared database: a connection pool to PostgreSQL. Statements are
// written once with "?" placeholders (as for SQLite) and numbered here.
//
// A transaction runs on one pooled connection at READ COMMITTED: the steps
// that must not interleave lock their rows first (SELECT ... FOR UPDATE, the
// match row for every ledger step), and unique keys decide races between
// inserts. It is run again from the start when PostgreSQL aborts it for a
// deadlock (two starts charging the same members in another order) or a
// serialization failure, so callers write plain sequential steps and never
// see those errors.

const RETRYABLE = new Set(['40001', '40P01']);
const MAX_TRIES = 10;

// 64-bit integers (ids, coins, counters) come back as numbers: every value
// the server stores stays within Number.MAX_SAFE_INTEGER (coin totals are
// refused past it). One beyond would be rounded, so its query fails instead.
// Times come back in the same ISO form the SQLite file holds.
const int8 = (v) => {
  const n = Number(v);
  if (!Number.isSafeInteger(n)) throw new RangeError(`64-bit value ${v} is past the exact range of a number`);
  return n;
};
const types = {
  getTypeParser(oid, format) {
    if (oid === pg.types.builtins.INT8) return int8;
    if (oid === pg.types.builtins.TIMESTAMPTZ) return (v) => new Date(v).toISOString();
    return pg.types.getTypeParser(oid, format);
  },
};

// An error of the connection rather than of the statement (the server down,
// restarting or out of reach) is marked `unavailable`, so that a caller can
// answer "try again in a moment" instead of a fault of its own.
const CONNECTION_STATES = /^(08|57P0[1-3])/;
const NETWORK = /^E(CONNREFUSED|CONNRESET|TIMEDOUT|PIPE|HOSTUNREACH|NETUNREACH|AI_AGAIN)$/;
const LOST = /Connection terminated|timeout exceeded when trying to connect|connection error/i;
const markUnavailable = (e) => {
  if (e && (CONNECTION_STATES.test(e.code ?? '') || NETWORK.test(e.code ?? '') || (!e.code && LOST.test(e.message ?? '')))) e.unavailable = true;
  throw e;
};
const guarded = (fn) => (...args) => fn(...args).catch(markUnavailable);

const numbered = new Map();
function number(sql) {
  let out = numbered.get(sql);
  if (out === undefined) {
    let n = 0;
    out = sql.replace(/\?/g, () => `$${++n}`);
    numbered.set(sql, out);
  }
  return out;
}

function executor(client) {
  return {
    query: async (sql, params = []) => (await client.query(number(sql), params)).rows,
    get: async (sql, params = []) => (await client.query(number(sql), params)).rows[0],
    run: async (sql, params = []) => {
      const r = await client.query(number(sql), params);
      return { changes: r.rowCount, rows: r.rows };
    },
    // several statements without parameters (schema steps)
    exec: async (sql) => { await client.query(sql); },
    forUpdate: ' FOR UPDATE',
  };
}

export async function openPostgres(url, { poolSize = 10, log } = {}) {
  const pool = new pg.Pool({ connectionString: url, max: poolSize, types, connectionTimeoutMillis: 10_000 });
  // an idle connection that the server drops is replaced on next use; the
  // error must not take the process down
  pool.on('error', (e) => log?.warn('database connection lost', { err: e.message }));
  const direct = executor(pool);
  let ownerClient = null;
  let closing = false;

  // fails the start at once when the database is unreachable
  await pool.query('SELECT 1');

  // The pool takes its error listener off a client while it is checked out:
  // a connection lost between two statements (PostgreSQL restarting) would
  // then be an unhandled error that ends the process. Here the next
  // statement fails instead, and the client is not given back to the pool.
  const checkout = async () => {
    const client = await pool.connect();
    let lost = false;
    const onError = (e) => {
      lost = true;
      log?.warn('database connection lost', { err: e.message });
    };
    client.on('error', onError);
    return {
      client,
      release: (broken = false) => {
        client.off('error', onError);
        client.release(broken || lost);
      },
    };
  };

  return {
    dialect: 'postgres',
    query: guarded(direct.query),
    get: guarded(direct.get),
    run: guarded(direct.run),
    transaction: guarded(async (fn) => {
      for (let attempt = 1; ; attempt++) {
        const { client, release } = await checkout();
        let broken = false;
        try {
          await client.query('BEGIN ISOLATION LEVEL READ COMMITTED');
          const out = await fn(executor(client));
          await client.query('COMMIT');
          return out;
        } catch (e) {
          try {
            await client.query('ROLLBACK');
          } catch {
            broken = true;
          }
          if (!RETRYABLE.has(e?.code) || attempt >= MAX_TRIES) throw e;
          // a short random pause so that two retried transactions do not
          // collide again in step
          await new Promise((r) => setTimeout(r, Math.random() * 5 * attempt));
        } finally {
          release(broken);
        }
      }
    }),
    isUniqueViolation: (e) => e?.code === '23505',

    // Whether a server process lives is told by a session lock it holds on a
    // connection of its own for as long as it runs: PostgreSQL drops the
    // lock the moment that connection goes, kill -9 included.
    // A lost connection is made again at once, since without the lock the
    // other processes take this one for dead and close its matches.
    holdOwner: async (owner) => {
      if (ownerClient) throw new Error('owner already held');
      const hold = async () => {
        const client = new pg.Client({ connectionString: url });
        client.on('error', (e) => log?.warn('database owner connection lost', { err: e.message }));
        client.on('end', () => {
          if (closing || ownerClient !== client) return;
          const again = () => hold().catch((e) => {
            log?.warn('database owner lock not taken again', { err: e.message });
            if (!closing) setTimeout(again, 1000).unref();
          });
          again();
        });
        await client.connect();
        await client.query('SELECT pg_advisory_lock(hashtextextended($1, 0))', [owner]);
        ownerClient = client;
      };
      await hold();
    },
    ownerAlive: async (owner) => {
      const { client, release } = await checkout();
      try {
        const { rows } = await client.query('SELECT pg_try_advisory_lock(hashtextextended($1, 0)) AS free', [owner]);
        if (!rows[0].free) return true;
        await client.query('SELECT pg_advisory_unlock(hashtextextended($1, 0))', [owner]);
        return false;
      } finally {
        release();
      }
    },
    close: async () => {
      closing = true;
      await ownerClient?.end().catch(() => {});
      await pool.end();
    },
  };
}

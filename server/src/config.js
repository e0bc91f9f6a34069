import { homedir } from 'node:os';
import { isAbsolute, join, resolve } from 'node:path';

// Settings come from the environment only; every value is checked here so a
// typo fails at start instead of somewhere in a request.

const DEFAULTS = {
  PORT: '8080',
  HOST: '127.0.0.1',
  INITIAL_COINS: '10000',
  LOG_LEVEL: 'info',
  SCRYPT_N: '16384',
  REST_RATE: '20',
  SOCKET_RATE: '30',
  PROCESS_TTL_MS: '10000',
  DATABASE_POOL: '10',
  TRUST_PROXY: '0',
  TOKEN_TTL: String(90 * 24 * 3600),
  HASH_CONCURRENCY: '4',
  HASH_WAIT_MS: '2000',
  SIGNUP_LIMIT: '10',
  WHEEL_FREE_INTERVAL: '10',
  TURN_TIME_MS: '20000',
  TURN_MARGIN_MS: '5000',
  RECONNECT_GRACE: '30000',
};

function intSetting(env, name, min, max) {
  const raw = env[name] ?? DEFAULTS[name];
  if (!/^\d+$/.test(String(raw))) throw new Error(`${name} must be a whole number, got "${raw}"`);
  const n = Number(raw);
  if (n < min || n > max) throw new Error(`${name} must lie between ${min} and ${max}`);
  return n;
}

// Without KESTROVA_DB the SQLite file lives in the user's data folder, out of
// the source tree (a relative XDG_DATA_HOME is to be ignored, as its
// definition says). A named file is taken as an absolute path, so the start
// line says where the accounts are.
function dbSetting(env) {
  const named = env.KESTROVA_DB;
  if (named === ':memory:') return { dbPath: named, dbFolder: null };
  if (named) return { dbPath: resolve(named), dbFolder: null };
  const data = env.XDG_DATA_HOME && isAbsolute(env.XDG_DATA_HOME) ? env.XDG_DATA_HOME : join(env.HOME || homedir(), '.local', 'share');
  const dbFolder = join(data, 'kestrova-server');
  return { dbPath: join(dbFolder, 'kestrova.sqlite'), dbFolder };
}

function redisSetting(env) {
  const url = (env.REDIS_URL ?? '').trim();
  if (url && !/^rediss?:\/\/[^\s]+$/.test(url)) throw new Error('REDIS_URL must be a redis:// or rediss:// address');
  return url;
}

function prefixSetting(env) {
  const prefix = env.REDIS_PREFIX ?? 'kestrova:';
  if (!/^[A-Za-z0-9_.:-]{1,64}$/.test(prefix)) throw new Error('REDIS_PREFIX must be 1-64 letters, digits or _ . : -');
  return prefix;
}

function databaseSetting(env) {
  const url = (env.DATABASE_URL ?? '').trim();
  if (url && !/^postgres(ql)?:\/\/[^\s]+$/.test(url)) throw new Error('DATABASE_URL must be a postgres:// or postgresql:// address');
  return url;
}

export function loadConfig(env = process.env) {
  const scryptN = intSetting(env, 'SCRYPT_N', 2, 1 << 20);
  if ((scryptN & (scryptN - 1)) !== 0) throw new Error('SCRYPT_N must be a power of two');
  const graph = (env.FB_GRAPH_URL ?? '').trim();
  if (graph && !/^https?:\/\/[^\s]+$/.test(graph)) throw new Error('FB_GRAPH_URL must be an http(s) address');
  const level = env.LOG_LEVEL ?? DEFAULTS.LOG_LEVEL;
  if (!['debug', 'info', 'warn', 'error', 'silent'].includes(level)) throw new Error('LOG_LEVEL must be debug, info, warn, error or silent');
  return {
    port: intSetting(env, 'PORT', 0, 65535),
    host: env.HOST || DEFAULTS.HOST,
    // dbFolder: the default file's folder, made owner-only at start (it
    // holds password and token hashes)
    ...dbSetting(env),
    // the accounts and the ledger in PostgreSQL, shared by every process that
    // names it; empty keeps them in the SQLite file
    databaseUrl: databaseSetting(env),
    databasePool: intSetting(env, 'DATABASE_POOL', 1, 1000),
    // reverse proxies in front of the server: the client address (for rate
    // limits) is taken from their X-Forwarded-For; 0 uses the peer address
    trustProxy: intSetting(env, 'TRUST_PROXY', 0, 10),
    // a token unused this many seconds no longer signs in
    tokenTtlMs: intSetting(env, 'TOKEN_TTL', 1, 10 * 365 * 24 * 3600) * 1000,
    // password hashes computed at once; a sign-in that would wait longer than
    // HASH_WAIT_MS for one is answered "busy" at once
    hashConcurrency: intSetting(env, 'HASH_CONCURRENCY', 1, 256),
    hashWaitMs: intSetting(env, 'HASH_WAIT_MS', 1, 60000),
    initialCoins: intSetting(env, 'INITIAL_COINS', 0, Number.MAX_SAFE_INTEGER),
    // new accounts (e-mail sign-ups, first guest sign-ins) per client address
    // and day, so that fresh accounts' coins cannot be fed into one; 0: no limit
    signupLimit: intSetting(env, 'SIGNUP_LIMIT', 0, 1000000),
    // seconds from one free fortune-wheel turn to the next
    wheelFreeIntervalMs: intSetting(env, 'WHEEL_FREE_INTERVAL', 0, 365 * 24 * 3600) * 1000,
    // the turn clock the match screens show a person (playerTime) and what the
    // server allows beyond it before it passes a turn itself
    turnTimeMs: intSetting(env, 'TURN_TIME_MS', 100, 600000),
    turnMarginMs: intSetting(env, 'TURN_MARGIN_MS', 0, 600000),
    // ms a member whose connection is lost mid-match keeps the seat, to come
    // back on a new connection; 0: a lost connection is a departure at once
    reconnectGraceMs: intSetting(env, 'RECONNECT_GRACE', 0, 600000),
    fbGraphUrl: graph.replace(/\/+$/, ''),
    fbAppToken: env.FB_APP_TOKEN || '',
    // The app id guards against tokens that Facebook issued to some other
    // app; an app token has the form "id|secret", so the id can come from it.
    fbAppId: env.FB_APP_ID || ((env.FB_APP_TOKEN || '').includes('|') ? env.FB_APP_TOKEN.split('|')[0] : ''),
    logLevel: level,
    scryptN,
    // requests per second per client address (REST) and per connection
    // (game server); bursts of twice as many pass
    restRate: intSetting(env, 'REST_RATE', 1, 1000000),
    socketRate: intSetting(env, 'SOCKET_RATE', 1, 1000000),
    // rooms, matchmaking, broadcasts and rate limits shared by every process
    // on this Redis; empty keeps them in this process's memory
    redisUrl: redisSetting(env),
    // keys and channels of this deployment, so several can share one Redis
    redisPrefix: prefixSetting(env),
    // a process silent for this long is taken for dead and its seats freed
    processTtlMs: intSetting(env, 'PROCESS_TTL_MS', 300, 600000),
  };
}

// For the commands an operator starts: the settings, or the line
// "bad setting: ..." and exit code 2.
export function loadConfigOrExit(env = process.env) {
  try {
    return loadConfig(env);
  } catch (e) {
    console.error(`bad setting: ${e.message}`);
    process.exit(2);
  }
}

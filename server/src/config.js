// Settings come from the environment only; every value is checked here so a
// typo fails at start instead of somewhere in a request.

const DEFAULTS = {
  PORT: '8080',
  HOST: '127.0.0.1',
  KESTROVA_DB: 'kestrova.sqlite',
  INITIAL_COINS: '10000',
  LOG_LEVEL: 'info',
  SCRYPT_N: '16384',
  REST_RATE: '20',
  SOCKET_RATE: '30',
};

function intSetting(env, name, min, max) {
  const raw = env[name] ?? DEFAULTS[name];
  if (!/^\d+$/.test(String(raw))) throw new Error(`${name} must be a whole number, got "${raw}"`);
  const n = Number(raw);
  if (n < min || n > max) throw new Error(`${name} must lie between ${min} and ${max}`);
  return n;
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
    dbPath: env.KESTROVA_DB || DEFAULTS.KESTROVA_DB,
    initialCoins: intSetting(env, 'INITIAL_COINS', 0, Number.MAX_SAFE_INTEGER),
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
  };
}

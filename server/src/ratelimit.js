// Token bucket: `rate` requests a second on average, bursts up to 2 × rate.
export class TokenBucket {
  constructor(rate, clock = () => performance.now()) {
    this.rate = rate;
    this.capacity = rate * 2;
    this.tokens = this.capacity;
    this.clock = clock;
    this.last = clock();
  }

  take() {
    const t = this.clock();
    this.tokens = Math.min(this.capacity, this.tokens + ((t - this.last) / 1000) * this.rate);
    this.last = t;
    if (this.tokens < 1) return false;
    this.tokens -= 1;
    return true;
  }
}

// One bucket per key (a client address), forgotten after a quiet minute.
export class KeyedLimiter {
  #buckets = new Map();
  constructor(rate, clock = () => performance.now()) {
    this.rate = rate;
    this.clock = clock;
    this.timer = setInterval(() => this.#sweep(), 60_000).unref();
  }

  take(key) {
    let b = this.#buckets.get(key);
    if (!b) this.#buckets.set(key, (b = new TokenBucket(this.rate, this.clock)));
    return b.take();
  }

  #sweep() {
    const t = this.clock();
    for (const [k, b] of this.#buckets) if (t - b.last > 60_000) this.#buckets.delete(k);
  }

  stop() {
    clearInterval(this.timer);
  }
}

// The same buckets kept in Redis, so every server process draws from one
// bucket per key: N processes do not give N times the limit. Redis's own
// clock times the refill, so the processes' clocks need not agree.
const BUCKET = `
local rate = tonumber(ARGV[1])
local capacity = rate * 2
local now = redis.call('TIME')
local t = tonumber(now[1]) * 1000 + tonumber(now[2]) / 1000
local v = redis.call('HMGET', KEYS[1], 'tokens', 't')
local tokens = tonumber(v[1]) or capacity
local last = tonumber(v[2]) or t
tokens = math.min(capacity, tokens + math.max(0, t - last) / 1000 * rate)
local ok = 0
if tokens >= 1 then
  tokens = tokens - 1
  ok = 1
end
redis.call('HSET', KEYS[1], 'tokens', tostring(tokens), 't', tostring(t))
redis.call('PEXPIRE', KEYS[1], 60000)
return ok`;

// A count kept in Redis for every process. While Redis cannot be reached,
// each process counts on its own (N processes then allow N times the limit,
// which is better than refusing everyone or no limit at all); a warning says
// so once a minute.
class SharedCount {
  #warned = -Infinity;
  constructor(local, log, what) {
    this.local = local;
    this.log = log;
    this.what = what;
  }

  async take(key, remote) {
    try {
      return await remote();
    } catch (e) {
      if (performance.now() - this.#warned >= 60_000) {
        this.#warned = performance.now();
        this.log?.warn(`${this.what} counted in this process alone: Redis unreachable`, { err: e?.message });
      }
      return this.local.take(key);
    }
  }

  stop() {
    this.local.stop();
  }
}

export class RedisKeyedLimiter {
  #redis;
  #prefix;
  #count;
  constructor(redis, rate, { prefix = 'kestrova:', log } = {}) {
    this.#redis = redis;
    this.#prefix = `${prefix}rate:`;
    this.#count = new SharedCount(new KeyedLimiter(rate), log, 'rate limits');
    this.rate = rate;
    redis.defineCommand('kestrova_take', { numberOfKeys: 1, lua: BUCKET });
  }

  take(key) {
    return this.#count.take(key, async () => (await this.#redis.kestrova_take(this.#prefix + key, String(this.rate))) === 1);
  }

  stop() {
    this.#count.stop();
  }
}

// New accounts per client address: at most `limit` in a day that opens with
// the address's first new account. take(key) counts one and tells whether it
// is within the limit.
export const SIGNUP_WINDOW_MS = 24 * 3600 * 1000;

export class SignupLimit {
  #windows = new Map();
  constructor(limit, clock = () => Date.now()) {
    this.limit = limit;
    this.clock = clock;
    this.timer = setInterval(() => this.#sweep(), 60_000).unref();
  }

  take(key) {
    const t = this.clock();
    let w = this.#windows.get(key);
    if (!w || w.until <= t) this.#windows.set(key, (w = { count: 0, until: t + SIGNUP_WINDOW_MS }));
    w.count += 1;
    return w.count <= this.limit;
  }

  #sweep() {
    const t = this.clock();
    for (const [k, w] of this.#windows) if (w.until <= t) this.#windows.delete(k);
  }

  stop() {
    clearInterval(this.timer);
  }
}

const SIGNUP_WINDOW = `
local n = redis.call('INCR', KEYS[1])
if n == 1 then redis.call('PEXPIRE', KEYS[1], ARGV[1]) end
return n`;

// The same days in Redis, shared by every process.
export class RedisSignupLimit {
  #redis;
  #prefix;
  #count;
  constructor(redis, limit, { prefix = 'kestrova:', log } = {}) {
    this.#redis = redis;
    this.#prefix = `${prefix}signups:`;
    this.#count = new SharedCount(new SignupLimit(limit), log, 'sign-up limits');
    this.limit = limit;
    redis.defineCommand('kestrova_signup', { numberOfKeys: 1, lua: SIGNUP_WINDOW });
  }

  take(key) {
    return this.#count.take(key, async () => (await this.#redis.kestrova_signup(this.#prefix + key, String(SIGNUP_WINDOW_MS))) <= this.limit);
  }

  stop() {
    this.#count.stop();
  }
}

import { randomBytes, scrypt, timingSafeEqual } from 'node:crypto';

const R = 8;
const P = 1;
const KEYLEN = 32;

function derive(password, salt, N) {
  return new Promise((resolve, reject) => {
    scrypt(password, salt, KEYLEN, { N, r: R, p: P, maxmem: 256 * N * R }, (err, key) =>
      err ? reject(err) : resolve(key));
  });
}

// The cost travels inside the stored text, so raising SCRYPT_N later keeps old
// hashes verifiable.
export async function hashPassword(password, N) {
  const salt = randomBytes(16);
  const key = await derive(password, salt, N);
  return `scrypt$${N}$${R}$${P}$${salt.toString('base64')}$${key.toString('base64')}`;
}

export async function verifyPassword(password, stored) {
  const parts = typeof stored === 'string' ? stored.split('$') : [];
  if (parts.length !== 6 || parts[0] !== 'scrypt') return false;
  const N = Number(parts[1]);
  if (Number(parts[2]) !== R || Number(parts[3]) !== P || !Number.isInteger(N)) return false;
  const expected = Buffer.from(parts[5], 'base64');
  const key = await derive(password, Buffer.from(parts[4], 'base64'), N);
  return key.length === expected.length && timingSafeEqual(key, expected);
}

export class ServerBusy extends Error {
  constructor() {
    super('password hashing is saturated');
    this.name = 'ServerBusy';
  }
}

// Bounds the password hashing in flight across all clients. scrypt runs on
// the small libuv thread pool, so without a bound a few clients (each within
// its own rate limit) queue enough work to delay everyone else's sign-in past
// the client's 12 s. At most `concurrency` hashes run; the others wait in
// arrival order, and one that has waited `waitMs` (or finds `queueMax`
// waiting already) fails at once with ServerBusy, for a quick answer the
// client can show.
export class HashGate {
  #running = 0;
  #waiting = [];

  constructor({ concurrency, waitMs, queueMax = concurrency * 64 }) {
    this.concurrency = concurrency;
    this.waitMs = waitMs;
    this.queueMax = queueMax;
  }

  async run(fn) {
    if (this.#running >= this.concurrency) await this.#wait();
    else this.#running++;
    try {
      return await fn();
    } finally {
      this.#release();
    }
  }

  #wait() {
    if (this.#waiting.length >= this.queueMax) return Promise.reject(new ServerBusy());
    return new Promise((resolve, reject) => {
      const entry = { resolve, timer: null };
      entry.timer = setTimeout(() => {
        this.#waiting.splice(this.#waiting.indexOf(entry), 1);
        reject(new ServerBusy());
      }, this.waitMs);
      this.#waiting.push(entry);
    });
  }

  // a finished hash hands its slot straight to the oldest waiter
  #release() {
    const next = this.#waiting.shift();
    if (!next) {
      this.#running--;
      return;
    }
    clearTimeout(next.timer);
    next.resolve();
  }
}

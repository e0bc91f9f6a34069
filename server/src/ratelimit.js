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

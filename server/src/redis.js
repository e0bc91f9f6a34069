import Redis from 'ioredis';
import { createShardedAdapter } from '@socket.io/redis-adapter';
import { RedisRoomStore } from './rooms-redis.js';
import { RedisKeyedLimiter, RedisSignupLimit } from './ratelimit.js';

// What the server shares through Redis when REDIS_URL is set: the room store,
// the REST rate limits, the socket.io adapter that carries broadcasts between
// processes, and a channel per process for what one process hands another
// (a room's events go to the process that runs its match). The adapter runs on
// sharded pub/sub with a channel per room, so a process hears only the rooms
// it has members in, not every broadcast of the deployment.
const QUIT_WAIT_MS = 2000;

export async function connectRedis(config, { log, stats }) {
  const options = { maxRetriesPerRequest: 2, enableAutoPipelining: true };
  const commands = new Redis(config.redisUrl, options);
  const pub = new Redis(config.redisUrl, options);
  // a subscribed connection can do nothing else
  const sub = new Redis(config.redisUrl, options);
  const inbox = new Redis(config.redisUrl, options);
  const conns = [['commands', commands], ['pub', pub], ['sub', sub], ['inbox', inbox]];
  for (const [name, c] of conns) c.on('error', (e) => log.warn('redis error', { conn: name, err: e?.message }));
  await Promise.all(conns.map(([, c]) => c.ping()));
  // The adapter (un)subscribes a room's channel as the room comes and goes
  // without waiting for the answer; while Redis is unreachable that answer is
  // an error nobody would handle, which would end the process. ioredis
  // subscribes again by itself once it reconnects.
  for (const name of ['ssubscribe', 'sunsubscribe']) {
    const call = sub[name].bind(sub);
    sub[name] = (...args) => call(...args).catch((e) => log.warn('redis subscription failed', { err: e?.message }));
  }
  const prefix = config.redisPrefix;
  const rooms = new RedisRoomStore(commands, { prefix, ttlMs: config.processTtlMs, stats, log });
  const procChannel = (id) => `${prefix}proc-msg:${id}`;
  let onDirect = () => {};
  inbox.on('message', (_channel, text) => {
    let msg;
    try { msg = JSON.parse(text); } catch { return log.warn('unreadable message from another process'); }
    onDirect(msg);
  });
  await inbox.subscribe(procChannel(rooms.procId));
  return {
    rooms,
    limiter: new RedisKeyedLimiter(commands, config.restRate, { prefix, log }),
    signups: new RedisSignupLimit(commands, config.signupLimit, { prefix, log }),
    adapter: createShardedAdapter(pub, sub, { subscriptionMode: 'dynamic', channelPrefix: `${prefix}socket.io` }),
    // Resolves once this process hears the broadcasts to a socket.io room of
    // the root namespace (the adapter's channel for it, subscribed again: a
    // no-op for Redis, and answered after the adapter's own subscription).
    subscribed: (room) => sub.ssubscribe(`${prefix}socket.io#/#${room}#`),
    // Messages between processes, in the order sent from one to another (one
    // connection publishes, one subscribes). A message to a process that is
    // gone is lost.
    direct: {
      send: (procId, msg) => pub.publish(procChannel(procId), JSON.stringify(msg)),
      set receive(fn) { onDirect = fn; },
    },
    // the store took a new id: messages come to that id's channel
    follow: async (oldId) => {
      await inbox.subscribe(procChannel(rooms.procId));
      await inbox.unsubscribe(procChannel(oldId));
    },
    // What was sent last (the notices of a stop, the departures handed to
    // other processes) goes out before the connections close; a Redis that
    // does not answer is not waited for long.
    async close() {
      await rooms.stop().catch(() => {});
      const quit = (c) => Promise.race([c.quit().catch(() => {}), new Promise((r) => setTimeout(r, QUIT_WAIT_MS))]);
      await Promise.all(conns.map(([, c]) => quit(c)));
      for (const [, c] of conns) c.disconnect();
    },
  };
}

import Redis from 'ioredis';
import { createShardedAdapter } from '@socket.io/redis-adapter';
import { RedisRoomStore } from './rooms-redis.js';
import { RedisKeyedLimiter } from './ratelimit.js';

// What the server shares through Redis when REDIS_URL is set: the room store,
// the REST rate limits, and the socket.io adapter that carries broadcasts
// between processes. The adapter runs on sharded pub/sub with a channel per
// room, so a process hears only the rooms it has members in, not every
// broadcast of the deployment.
export async function connectRedis(config, { log, stats }) {
  const options = { maxRetriesPerRequest: 2, enableAutoPipelining: true };
  const commands = new Redis(config.redisUrl, options);
  const pub = new Redis(config.redisUrl, options);
  // a subscribed connection can do nothing else
  const sub = new Redis(config.redisUrl, options);
  for (const [name, c] of [['commands', commands], ['pub', pub], ['sub', sub]]) {
    c.on('error', (e) => log.warn('redis error', { conn: name, err: e?.message }));
  }
  await Promise.all([commands.ping(), pub.ping(), sub.ping()]);
  const prefix = config.redisPrefix;
  const rooms = new RedisRoomStore(commands, { prefix, ttlMs: config.processTtlMs, stats, log });
  return {
    rooms,
    limiter: new RedisKeyedLimiter(commands, config.restRate, { prefix }),
    adapter: createShardedAdapter(pub, sub, { subscriptionMode: 'dynamic', channelPrefix: `${prefix}socket.io` }),
    ping: () => commands.ping(),
    async close() {
      await rooms.stop().catch(() => {});
      for (const c of [sub, pub, commands]) c.disconnect();
    },
  };
}

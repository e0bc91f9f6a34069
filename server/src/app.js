import { createServer } from 'node:http';
import { randomUUID } from 'node:crypto';
import { Server } from 'socket.io';
import { openDatabase } from './db.js';
import { createAccounts } from './accounts.js';
import { createSettlement } from './settlement.js';
import { createRestHandler } from './rest.js';
import { createWheel } from './wheel.js';
import { createShop } from './shop.js';
import { createFacebookVerifier } from './facebook.js';
import { attachGame } from './game.js';
import { MemoryRoomStore } from './rooms.js';
import { KeyedLimiter, SignupLimit } from './ratelimit.js';
import { createLogger } from './log.js';
import { MAX_PAYLOAD } from './validate.js';
import { connectRedis } from './redis.js';
import { startRecovery } from './recovery.js';

// Builds the whole service on one node:http server: REST under /api/v1/,
// socket.io at /socket.io/. Resolves once it listens. `testDice`: for tests
// that start the server in their own process only (no setting reaches it),
// die values and bot tables the test chooses (see game.js).
export async function startServer(config, { logSink, testDice = null } = {}) {
  const log = createLogger({ level: config.logLevel, sink: logSink });
  const db = await openDatabase(config, { log });
  const accounts = createAccounts(db, config);

  let io;
  let http;
  const connections = () => io?.engine.clientsCount ?? 0;
  const processFigures = () => ({
    pid: process.pid,
    port: http?.address()?.port ?? null,
    connections: connections(),
    uptime_s: Math.round(process.uptime()),
    rss_mib: Math.round(process.memoryUsage.rss() / 1048576),
  });
  // With REDIS_URL the rooms, the REST limits and the broadcasts are shared
  // with every other process on that Redis.
  const shared = config.redisUrl ? await connectRedis(config, { log, stats: processFigures }) : null;
  const rooms = shared?.rooms ?? new MemoryRoomStore();
  const limiter = shared?.limiter ?? new KeyedLimiter(config.restRate);

  // The matches this process starts carry its id; with Redis the heartbeats
  // tell which processes live (and the id changes when the process starts
  // over), else the database does.
  const soloId = randomUUID();
  const owner = () => (shared ? rooms.procId : soloId);
  await db.holdOwner(owner());
  const settlement = createSettlement(db, { owner });
  const isAlive = shared
    ? async (id) => (await rooms.processes()).some((p) => p.id === id)
    : db.ownerAlive;
  let game = null;
  const recovery = startRecovery({ settlement, rooms, owner, isAlive, runs: (id) => game?.runs(id) ?? false, log });
  // matches left open by a process that died are closed before anyone plays
  await recovery.sweep();
  await accounts.sweepTokens();
  const tokenSweep = setInterval(() => {
    accounts.sweepTokens().catch((e) => log.warn('token sweep failed', { err: e?.message }));
  }, 3600_000);
  tokenSweep.unref();

  // /health: this process, each store it needs, and with Redis the whole
  // deployment as the processes' heartbeats tell it. ok is false when a store
  // cannot be reached.
  const health = async () => {
    const body = { status: 'ok', connections: connections(), rooms: 0, process: processFigures(), stores: { database: 'ok' } };
    const databaseUp = await db.get('SELECT 1 AS up').then(() => true, (e) => {
      log.warn('health check failed', { store: 'database', err: e?.message });
      return false;
    });
    if (!databaseUp) Object.assign(body, { status: 'unavailable', stores: { database: 'unreachable' } });
    try {
      body.rooms = await rooms.count();
      if (shared) {
        const procs = await rooms.processes();
        body.process.id = rooms.procId;
        body.deployment = {
          processes: procs.length,
          connections: procs.reduce((n, p) => n + (p.connections ?? 0), 0),
          members: procs.map(({ id, pid, port, connections: c, rss_mib: rss, at }) => ({ id, pid, port, connections: c, rss_mib: rss, seen_ms_ago: Date.now() - at })),
        };
      }
      if (shared) body.stores.redis = 'ok';
      return { ok: databaseUp, body };
    } catch (e) {
      log.warn('health check failed', { store: 'redis', err: e?.message });
      return { ok: false, body: { ...body, status: 'unavailable', redis: 'unreachable', stores: { ...body.stores, redis: 'unreachable' } } };
    }
  };
  const stats = { connections, health };
  const signups = shared?.signups ?? new SignupLimit(config.signupLimit);
  const rest = createRestHandler({
    accounts, config, log, limiter, stats, signups,
    wheel: createWheel(db, { freeIntervalMs: config.wheelFreeIntervalMs }),
    shop: createShop(db),
    endSessions: (hash) => game.endSessions(hash),
    verifyFacebook: createFacebookVerifier({ graphUrl: config.fbGraphUrl, appToken: config.fbAppToken, appId: config.fbAppId }),
  });

  http = createServer((req, res) => {
    rest(req, res).catch((e) => {
      log.error('request crashed', { err: e?.message });
      if (!res.headersSent) res.writeHead(500).end();
    });
  });
  http.keepAliveTimeout = 5000;
  http.headersTimeout = 15000;
  http.requestTimeout = 30000;

  io = new Server(http, {
    path: '/socket.io/',
    serveClient: false,
    maxHttpBufferSize: MAX_PAYLOAD + 1024,
    ...(shared ? { adapter: shared.adapter } : {}),
  });
  game = attachGame(io, { accounts, settlement, rooms, log, config, cluster: shared && { direct: shared.direct, subscribed: shared.subscribed }, closeMatch: recovery.close, testDice });

  await new Promise((resolve, reject) => {
    http.once('error', reject);
    http.listen(config.port, config.host, () => {
      http.off('error', reject);
      resolve();
    });
  });
  const { port, address } = http.address();
  if (shared) {
    // a dead process's seats freed: then its matches, which nobody referees now
    rooms.onReap = async (lefts) => {
      await game.announceReaped(lefts);
      await recovery.sweep();
    };
    // The store no longer knew this process (taken for dead while it did not
    // answer, or Redis lost its data) and gave it a new id: what it ran
    // under the old one is ended, and its devices reconnect.
    rooms.onLost = async (oldId) => {
      const before = game.connections();
      await shared.follow(oldId);
      await game.endAll(before);
    };
    await rooms.start();
  }

  let closed = false;
  return {
    port,
    host: address,
    log,
    db,
    // ends the sessions of a token on every process (sign_out)
    endSessions: game.endSessions,
    async close() {
      if (closed) return;
      closed = true;
      limiter.stop();
      signups.stop();
      clearInterval(tokenSweep);
      await recovery.stop();
      // Only this process's connections end (io.disconnectSockets would end
      // every process's), after its matches are closed; their departures
      // and payouts are written before the stores go.
      await game.stop();
      await new Promise((resolve) => io.close(() => resolve()));
      http.closeAllConnections?.();
      await shared?.close();
      await db.close();
    },
  };
}

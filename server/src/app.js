import { createServer } from 'node:http';
import { Server } from 'socket.io';
import { openDatabase } from './db.js';
import { createAccounts } from './accounts.js';
import { createSettlement } from './settlement.js';
import { createRestHandler } from './rest.js';
import { createFacebookVerifier } from './facebook.js';
import { attachGame } from './game.js';
import { MemoryRoomStore } from './rooms.js';
import { KeyedLimiter } from './ratelimit.js';
import { createLogger } from './log.js';
import { MAX_PAYLOAD } from './validate.js';

// Builds the whole service on one node:http server: REST under /api/v1/,
// socket.io at /socket.io/. Resolves once it listens.
export async function startServer(config, { logSink, rooms = new MemoryRoomStore() } = {}) {
  const log = createLogger({ level: config.logLevel, sink: logSink });
  const db = openDatabase(config.dbPath);
  const accounts = createAccounts(db, config);
  const settlement = createSettlement(db);
  const limiter = new KeyedLimiter(config.restRate);

  let io;
  const stats = { connections: () => io?.engine.clientsCount ?? 0, rooms: () => rooms.count() };
  const rest = createRestHandler({
    accounts, config, log, limiter, stats,
    verifyFacebook: createFacebookVerifier({ graphUrl: config.fbGraphUrl, appToken: config.fbAppToken, appId: config.fbAppId }),
  });

  const http = createServer((req, res) => {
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
  });
  attachGame(io, { accounts, settlement, rooms, log, config });

  await new Promise((resolve, reject) => {
    http.once('error', reject);
    http.listen(config.port, config.host, () => {
      http.off('error', reject);
      resolve();
    });
  });
  const { port, address } = http.address();

  let closed = false;
  return {
    port,
    host: address,
    log,
    db,
    async close() {
      if (closed) return;
      closed = true;
      limiter.stop();
      io.disconnectSockets(true);
      await new Promise((resolve) => io.close(() => resolve()));
      http.closeAllConnections?.();
      db.close();
    },
  };
}

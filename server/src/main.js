import { loadConfigOrExit } from './config.js';
import { startServer } from './app.js';

const config = loadConfigOrExit();

let server;
try {
  server = await startServer(config);
} catch (e) {
  // an unreachable database or Redis, a schema newer than this server, a port in use
  console.error(`start failed: ${e.message}`);
  process.exit(1);
}
// one line that scripts wait for and read the port from
console.log(`listening ${server.host}:${server.port}`);
// the database URL holds a password: only the engine is named
server.log.info('started', { db: config.databaseUrl ? 'postgres' : config.dbPath, facebook: config.fbGraphUrl ? 'on' : 'off' });

let stopping = false;
const stop = async (signal) => {
  if (stopping) return;
  stopping = true;
  server.log.info('stopping', { signal });
  await server.close();
  process.exit(0);
};
process.on('SIGINT', stop);
process.on('SIGTERM', stop);

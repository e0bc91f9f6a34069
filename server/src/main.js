import { loadConfig } from './config.js';
import { startServer } from './app.js';

let config;
try {
  config = loadConfig();
} catch (e) {
  console.error(`bad setting: ${e.message}`);
  process.exit(2);
}

const server = await startServer(config);
// one line that scripts wait for and read the port from
console.log(`listening ${server.host}:${server.port}`);
server.log.info('started', { db: config.dbPath, facebook: config.fbGraphUrl ? 'on' : 'off' });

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

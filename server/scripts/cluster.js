import { parseArgs } from 'node:util';
import { startCluster } from '../test/services/cluster.js';
import { postgresMissing } from '../test/services/postgres.js';
import { redisMissing } from '../test/services/redis.js';

// `npm run cluster -- [--processes 3]`: a local deployment to try the server
// on many processes: redis-server and PostgreSQL in a temporary folder on free
// ports (nothing of the system's services is touched), and N server processes
// on their own ports on 127.0.0.1. Prints the addresses; Ctrl-C stops every
// process and removes the folders. Server settings (LOG_LEVEL, SOCKET_RATE,
// ...) are taken from the environment as `npm start` takes them.

const { values } = parseArgs({ options: { processes: { type: 'string', default: '3' } } });
const processes = Number(values.processes);
if (!Number.isInteger(processes) || processes < 1 || processes > 64) {
  console.error('--processes must be a whole number from 1 to 64');
  process.exit(2);
}
for (const missing of [redisMissing(), postgresMissing()]) {
  if (missing) {
    console.error(missing);
    process.exit(2);
  }
}

const quiet = (process.env.LOG_LEVEL ?? 'info') === 'silent';
const cluster = await startCluster({
  processes,
  onLine: quiet ? undefined : (name, line) => console.error(`${name} ${line}`),
});
console.log(`redis      ${cluster.redis.url}`);
console.log(`postgresql 127.0.0.1:${cluster.postgres.port} (database "kestrova")`);
for (const s of cluster.servers) {
  console.log(`${s.name.padEnd(10)} ${s.base}  (api ${s.base}/api/v1/, pid ${s.pid})`);
}
console.log(`folders    ${cluster.redis.dir} ${cluster.postgres.dir}`);
console.log(`health of the whole deployment: ${cluster.servers[0].base}/api/v1/health`);
console.log('Ctrl-C stops everything');

let stopping = false;
const stop = async () => {
  if (stopping) return;
  stopping = true;
  console.log('stopping');
  await cluster.stop();
  process.exit(0);
};
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
// a server process that dies is reported; the others go on (kill -9 one to
// see its seats freed and its players' rooms told)
for (const s of cluster.servers) {
  s.child.once('exit', (code, signal) => {
    if (!stopping) console.error(`${s.name} exited (${code ?? signal})`);
  });
}

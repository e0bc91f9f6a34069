import { spawn } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startPostgres } from './postgres.js';
import { startRedis } from './redis.js';

// A local deployment for the cluster script, the multi-process tests and the
// bench: one throwaway redis-server, one throwaway PostgreSQL cluster with a
// database for the server, and N server processes (src/main.js, as `npm start`
// runs it) on their own free ports, all on 127.0.0.1.

const MAIN = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'src', 'main.js');

// Starts one server process on the deployment's Redis and PostgreSQL; resolves
// once it prints its "listening HOST:PORT" line. The soft descriptor limit is
// raised to the hard one, as every connection takes a descriptor.
export function startServerProcess(env, { name = 'server', onLine = () => {} } = {}) {
  const cmd = 'ulimit -n "$(ulimit -Hn)" 2>/dev/null; exec "$0" "$@"';
  const child = spawn('sh', ['-c', cmd, process.execPath, MAIN], {
    env: { ...process.env, PORT: '0', HOST: '127.0.0.1', ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const lines = [];
  const keep = (line) => {
    lines.push(line);
    if (lines.length > 5000) lines.splice(0, 1000);
    onLine(name, line);
  };
  let errBuf = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (d) => {
    errBuf += d;
    const parts = errBuf.split('\n');
    errBuf = parts.pop();
    for (const l of parts) keep(l);
  });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (d) => {
      out += d;
      const m = /^listening ([^\s]+):(\d+)$/m.exec(out);
      if (m && !child.started) {
        child.started = true;
        const port = Number(m[2]);
        resolve({
          name, port, pid: child.pid, child, lines,
          base: `http://127.0.0.1:${port}`,
          // a clean stop (SIGTERM), or a kill -9 with signal 'SIGKILL'
          stop: (signal = 'SIGTERM') => new Promise((res) => {
            if (child.exitCode !== null || child.signalCode !== null) return res();
            child.once('exit', () => res());
            child.kill(signal);
          }),
        });
      }
    });
    child.once('exit', (code, signal) => {
      if (!child.started) reject(new Error(`${name} exited (${code ?? signal}) before listening:\n${lines.slice(-20).join('\n')}`));
    });
  });
}

// processes: how many server processes; env: settings for all of them.
export async function startCluster({ processes = 2, env = {}, onLine } = {}) {
  const [redis, postgres] = await Promise.all([startRedis(), startPostgres()]);
  const servers = [];
  const stopAll = async () => {
    await Promise.all(servers.map((s) => s.stop()));
    await Promise.all([redis.stop(), postgres.stop()]);
  };
  try {
    const databaseUrl = await postgres.createDatabase('kestrova');
    const shared = { REDIS_URL: redis.url, DATABASE_URL: databaseUrl, ...env };
    const started = await Promise.allSettled(
      Array.from({ length: processes }, (_, i) => startServerProcess(shared, { name: `server${i + 1}`, onLine })),
    );
    for (const s of started) if (s.status === 'fulfilled') servers.push(s.value);
    const failed = started.find((s) => s.status === 'rejected');
    if (failed) throw failed.reason;
    return {
      redis, postgres, databaseUrl, servers, env: shared,
      // one more server process on the same engines
      add: async (name = `server${servers.length + 1}`) => {
        const s = await startServerProcess(shared, { name, onLine });
        servers.push(s);
        return s;
      },
      stop: stopAll,
    };
  } catch (e) {
    await stopAll();
    throw e;
  }
}

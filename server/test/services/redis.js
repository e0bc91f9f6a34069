import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// A throwaway redis-server for tests, benches and the local cluster: its own
// folder under the system temp dir, 127.0.0.1 only, a free port, nothing
// written to disk, stopped (and its folder removed) by stop().

export const REDIS_SERVER = process.env.REDIS_SERVER || 'redis-server';

// Why Redis cannot run here, or null when it can; tests skip with this line.
export function redisMissing() {
  const r = spawnSync(REDIS_SERVER, ['--version'], { encoding: 'utf8' });
  return r.error ? `redis-server not found (${REDIS_SERVER}); install it with tools/install-deps.sh` : null;
}

// A port nobody listens on right now (the kernel picks it).
export function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

export async function startRedis() {
  const dir = mkdtempSync(join(tmpdir(), 'kestrova-redis-'));
  const launch = async (port) => {
    const child = spawn(REDIS_SERVER, [
      '--port', String(port), '--bind', '127.0.0.1', '--dir', dir,
      '--save', '', '--appendonly', 'no', '--protected-mode', 'yes', '--loglevel', 'warning',
    ], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { out += d; });
    const up = await new Promise((resolve) => {
      const timer = setInterval(async () => {
        if (await canConnect(port)) { clearInterval(timer); resolve(true); }
      }, 25);
      child.once('exit', () => { clearInterval(timer); resolve(false); });
    });
    return up ? { child } : { out };
  };
  const halt = async (child, signal = 'SIGTERM') => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill(signal);
      await new Promise((r) => child.once('exit', r));
    }
  };
  // a port freed by freePort() can be taken by someone else before redis binds
  // it; a few tries make that harmless
  for (let attempt = 0; ; attempt++) {
    const port = await freePort();
    let running = await launch(port);
    if (running.child) {
      const stop = async () => {
        if (running) await halt(running.child);
        rmSync(dir, { recursive: true, force: true });
      };
      return {
        url: `redis://127.0.0.1:${port}`, port, dir, stop,
        get pid() { return running?.child.pid ?? null; },
        // A restart, as a crash does it: everything it held is gone (it keeps
        // nothing on disk), and for `downMs` nothing answers on the port.
        restart: async ({ downMs = 0 } = {}) => {
          if (running) await halt(running.child, 'SIGKILL');
          running = null;
          await new Promise((r) => setTimeout(r, downMs));
          const again = await launch(port);
          if (!again.child) throw new Error(`redis-server did not start again: ${again.out.trim()}`);
          running = again;
        },
      };
    }
    if (attempt >= 4) {
      rmSync(dir, { recursive: true, force: true });
      throw new Error(`redis-server did not start: ${running.out.trim()}`);
    }
  }
}

function canConnect(port) {
  return new Promise((resolve) => {
    const c = connect(port, '127.0.0.1');
    c.once('connect', () => {
      // a PING answer says the server is ready, not only listening
      c.write('PING\r\n');
      c.once('data', (d) => { c.destroy(); resolve(String(d).startsWith('+PONG')); });
    });
    c.once('error', () => resolve(false));
  });
}

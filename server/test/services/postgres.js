import { spawn, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { chownSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import pg from 'pg';
import { freePort } from './redis.js';

// A throwaway PostgreSQL cluster for tests, benches and the local cluster:
// initdb into its own folder under the system temp dir, 127.0.0.1 only, a free
// port, a random password, stopped (and its folder removed) by stop(). No
// system service is touched.
//
// PostgreSQL refuses to run as root; under root (as in CI) the cluster runs as
// the "postgres" user the Debian package creates, else as "nobody", in a
// folder that user owns.

// Debian keeps the server binaries outside PATH, one folder per major version.
function findBinDir() {
  if (process.env.POSTGRES_BIN) return process.env.POSTGRES_BIN;
  const onPath = spawnSync('pg_config', ['--bindir'], { encoding: 'utf8' });
  if (!onPath.error && onPath.status === 0 && existsSync(join(onPath.stdout.trim(), 'initdb'))) return onPath.stdout.trim();
  const root = '/usr/lib/postgresql';
  const versions = existsSync(root) ? readdirSync(root).filter((v) => /^\d+$/.test(v)).sort((a, b) => b - a) : [];
  for (const v of versions) if (existsSync(join(root, v, 'bin', 'initdb'))) return join(root, v, 'bin');
  return null;
}

// Why PostgreSQL cannot run here, or null when it can; tests skip with this line.
export function postgresMissing() {
  const bin = findBinDir();
  return bin && existsSync(join(bin, 'postgres'))
    ? null
    : 'PostgreSQL server binaries (initdb, postgres) not found; install them with tools/install-deps.sh or set POSTGRES_BIN';
}

// uid/gid of the user the cluster runs as, or {} when this process is not root.
function runAs() {
  if (process.getuid() !== 0) return {};
  for (const name of ['postgres', 'nobody']) {
    const line = readFileSync('/etc/passwd', 'utf8').split('\n').find((l) => l.startsWith(`${name}:`));
    if (line) {
      const [, , uid, gid] = line.split(':');
      return { uid: Number(uid), gid: Number(gid) };
    }
  }
  throw new Error('running as root, and neither a "postgres" nor a "nobody" user exists to run PostgreSQL');
}

function run(file, args, ids) {
  const r = spawnSync(file, args, { encoding: 'utf8', ...ids, cwd: tmpdir() });
  if (r.error || r.status !== 0) throw new Error(`${file} failed: ${r.error?.message ?? ''}${r.stdout}${r.stderr}`.trim());
}

const SUPERUSER = 'kestrova';

// `durable: false` (the default, for tests) turns off fsync and friends: the
// data lives only as long as the cluster anyway.
export async function startPostgres({ durable = false } = {}) {
  const bin = findBinDir();
  if (!bin) throw new Error(postgresMissing());
  const ids = runAs();
  const dir = mkdtempSync(join(tmpdir(), 'kestrova-pg-'));
  const data = join(dir, 'data');
  const password = randomBytes(18).toString('base64url');
  try {
    if (ids.uid !== undefined) chownSync(dir, ids.uid, ids.gid);
    const pwfile = join(dir, 'pw');
    writeFileSync(pwfile, password, { mode: 0o600 });
    if (ids.uid !== undefined) chownSync(pwfile, ids.uid, ids.gid);
    run(join(bin, 'initdb'), ['-D', data, '-U', SUPERUSER, '--pwfile', pwfile, '--auth', 'scram-sha-256',
      '-E', 'UTF8', '--locale', 'C', '--no-sync', '--no-instructions'], ids);
    rmSync(pwfile);
  } catch (e) {
    rmSync(dir, { recursive: true, force: true });
    throw e;
  }
  const speed = durable ? [] : ['-c', 'fsync=off', '-c', 'synchronous_commit=off', '-c', 'full_page_writes=off'];
  const launch = async (port) => {
    const child = spawn(join(bin, 'postgres'), [
      '-D', data, '-p', String(port), '-c', 'listen_addresses=127.0.0.1', '-k', dir,
      '-c', 'max_connections=300', '-c', 'log_min_messages=warning', ...speed,
    ], { stdio: ['ignore', 'pipe', 'pipe'], ...ids, cwd: dir });
    let out = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { out += d; });
    // a test run that ends without stop() must not leave the server behind
    const onExit = () => child.kill('SIGQUIT');
    process.once('exit', onExit);
    const url = `postgres://${SUPERUSER}:${password}@127.0.0.1:${port}/postgres`;
    if (await waitReady(url, child)) return { child, url, onExit };
    process.off('exit', onExit);
    return { out };
  };
  // fast shutdown: open sessions are ended, nothing is waited for
  const halt = async ({ child, onExit }) => {
    process.off('exit', onExit);
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGINT');
      await new Promise((r) => child.once('exit', r));
    }
  };
  // a port freed by freePort() can be taken by someone else before postgres
  // binds it; a few tries make that harmless
  for (let attempt = 0; ; attempt++) {
    const port = await freePort();
    let running = await launch(port);
    if (running.child) {
      const { url } = running;
      const stop = async () => {
        if (running) await halt(running);
        rmSync(dir, { recursive: true, force: true });
      };
      return {
        url, port, dir, stop,
        get pid() { return running?.child.pid ?? null; },
        // An outage: down() stops the server (the data stays), up() starts it
        // again on the same port.
        down: async () => {
          if (running) await halt(running);
          running = null;
        },
        up: async () => {
          if (running) return;
          const again = await launch(port);
          if (!again.child) throw new Error(`postgres did not start again: ${again.out.trim()}`);
          running = again;
        },
        // a new, empty database in this cluster; resolves to its URL
        createDatabase: async (name) => {
          if (!/^[a-z_][a-z0-9_]{0,62}$/.test(name)) throw new Error(`bad database name ${name}`);
          const c = new pg.Client({ connectionString: url });
          await c.connect();
          try {
            await c.query(`CREATE DATABASE ${name}`);
          } finally {
            await c.end();
          }
          return databaseUrl(url, name);
        },
      };
    }
    if (attempt >= 4) {
      rmSync(dir, { recursive: true, force: true });
      throw new Error(`postgres did not start: ${running.out.trim()}`);
    }
  }
}

// The URL of another database on the same server.
export function databaseUrl(url, name) {
  const u = new URL(url);
  u.pathname = `/${name}`;
  return u.toString();
}

async function waitReady(url, child) {
  const deadline = Date.now() + 30_000;
  while (Date.now() < deadline && child.exitCode === null && child.signalCode === null) {
    const c = new pg.Client({ connectionString: url });
    c.on('error', () => {});
    try {
      await c.connect();
      await c.query('SELECT 1');
      await c.end();
      return true;
    } catch {
      await c.end().catch(() => {});
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  if (child.exitCode === null) {
    child.kill('SIGKILL');
    await new Promise((r) => child.once('exit', r));
  }
  return false;
}

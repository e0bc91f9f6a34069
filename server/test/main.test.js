import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, existsSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { once } from 'node:events';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { signUp, connectPlayer, backendEnv, spawnServer, BACKEND } from './helpers.js';

test('the server process starts from its settings, serves both protocols on one port and stops on SIGTERM', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'kestrova-main-'));
  const db = join(dir, 'play.sqlite');
  const s = spawnServer({ PORT: '0', KESTROVA_DB: db, INITIAL_COINS: '321', SCRYPT_N: '1024', ...(await backendEnv()) });
  try {
    const port = await s.port;
    assert.ok(port > 0);
    assert.equal(s.output().out.split('\n')[0], `listening 127.0.0.1:${port}`);
    const base = `http://127.0.0.1:${port}`;
    const acc = await signUp(base, 'main@example.com', 'Main', 'pass-word-9');
    assert.equal(acc.user.coins, 321);
    const p = await connectPlayer(base, acc.token);
    p.send('privateRoom', { user_id: String(acc.user.id), bid_amount: '300' });
    await p.inbox.wait('gameCreated');
    p.socket.disconnect();
    if (!BACKEND.postgres) assert.ok(existsSync(db));
    s.child.kill('SIGTERM');
    const [code] = await once(s.child, 'exit');
    assert.equal(code, 0);
    const { out, err } = s.output();
    assert.ok(!`${out}${err}`.includes(acc.token) && !`${out}${err}`.includes('pass-word-9'));
  } finally {
    s.child.kill('SIGKILL');
    rmSync(dir, { recursive: true, force: true });
  }
});

test('a bad setting stops the start with a message', async () => {
  for (const env of [{ PORT: 'eighty' }, { INITIAL_COINS: '-1' }, { FB_GRAPH_URL: 'ftp://x' }, { SCRYPT_N: '1000' }]) {
    const s = spawnServer({ KESTROVA_DB: ':memory:', ...env });
    const [code] = await once(s.child, 'exit');
    assert.equal(code, 2, JSON.stringify(env));
    assert.match(s.output().err, /bad setting/);
    s.port.catch(() => {});
  }
});

test('a database that cannot be reached stops the start with a message that names no password', async () => {
  const s = spawnServer({ PORT: '0', DATABASE_URL: 'postgres://kestrova:pw-not-shown@127.0.0.1:1/none' });
  const [code] = await once(s.child, 'exit');
  s.port.catch(() => {});
  assert.equal(code, 1);
  const { out, err } = s.output();
  assert.match(err, /^start failed: /m);
  assert.ok(!`${out}${err}`.includes('pw-not-shown'));
});

const SERVER_DIR = join(dirname(fileURLToPath(import.meta.url)), '..');

test('npm start keeps its file in the data folder, says where, and stops on a SIGTERM to npm', async () => {
  const home = mkdtempSync(join(tmpdir(), 'kestrova-home-'));
  const npm = spawn('npm', ['start', '--silent'], {
    cwd: SERVER_DIR,
    env: { PATH: process.env.PATH, HOME: home, XDG_DATA_HOME: join(home, 'data'), PORT: '0', SCRYPT_N: '1024' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  npm.stdout.on('data', (d) => { out += d; });
  npm.stderr.on('data', (d) => { err += d; });
  let pid = null;
  try {
    const deadline = Date.now() + 15000;
    while (!/^listening 127\.0\.0\.1:\d+$/m.test(out) || !/ started /.test(err)) {
      assert.ok(Date.now() < deadline && npm.exitCode === null, `no start: ${out}${err}`);
      await new Promise((r) => setTimeout(r, 50));
    }
    const port = Number(/^listening 127\.0\.0\.1:(\d+)$/m.exec(out)[1]);
    pid = (await (await fetch(`http://127.0.0.1:${port}/api/v1/health`)).json()).process.pid;
    const folder = join(home, 'data', 'kestrova-server');
    const file = join(folder, 'kestrova.sqlite');
    assert.match(err, new RegExp(` started db=${file.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')} `), 'the absolute path is named');
    assert.ok(existsSync(file));
    assert.equal(statSync(folder).mode & 0o777, 0o700, 'the folder is the owner\'s only');
    npm.kill('SIGTERM');
    await once(npm, 'exit');
    const gone = Date.now() + 5000;
    while (alive(pid) && Date.now() < gone) await new Promise((r) => setTimeout(r, 50));
    assert.ok(!alive(pid), 'the server process stops with npm');
    await assert.rejects(fetch(`http://127.0.0.1:${port}/api/v1/health`));
  } finally {
    npm.kill('SIGKILL');
    if (pid && alive(pid)) process.kill(pid, 'SIGKILL');
    rmSync(home, { recursive: true, force: true });
  }
});

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

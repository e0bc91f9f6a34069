import { spawn } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startPostgres, postgresMissing } from '../test/services/postgres.js';
import { startRedis, redisMissing } from '../test/services/redis.js';

// `npm test`: the whole node --test suite twice, first on the embedded
// engines (rooms in memory, SQLite), then on the shared ones (rooms in Redis,
// PostgreSQL), both started here in a temporary folder on free ports and
// stopped at the end. An engine whose binaries are missing is left out of the
// second pass with a line that says so. Extra arguments go to node --test
// (e.g. --test-name-pattern=...). PASSES=embedded or PASSES=shared runs one.
// KESTROVA_REQUIRE_ENGINES=1 (set by CI) makes a missing engine a failure.

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const files = readdirSync(join(root, 'test')).filter((f) => f.endsWith('.test.js')).sort().map((f) => join('test', f));

function pass(name, env) {
  console.log(`# pass: ${name}`);
  const child = spawn(process.execPath, ['--test', '--test-concurrency=1', ...process.argv.slice(2), ...files], {
    cwd: root, stdio: 'inherit', env: { ...process.env, ...env },
  });
  return new Promise((resolve) => child.once('exit', (code, signal) => resolve(code ?? (signal ? 1 : 0))));
}

const which = process.env.PASSES ?? 'embedded,shared';
let failed = 0;
if (which.includes('embedded')) failed += (await pass('memory rooms + SQLite', {})) === 0 ? 0 : 1;

if (which.includes('shared')) {
  const noPg = postgresMissing();
  const noRedis = redisMissing();
  if (noPg) console.log(`# skipped in the shared pass: PostgreSQL (${noPg})`);
  if (noRedis) console.log(`# skipped in the shared pass: Redis (${noRedis})`);
  if ((noPg || noRedis) && process.env.KESTROVA_REQUIRE_ENGINES === '1') {
    console.log('# KESTROVA_REQUIRE_ENGINES=1: every engine must run');
    failed += 1;
  } else if (noPg && noRedis) {
    console.log('# shared pass skipped: neither engine can run here');
  } else {
    const [postgres, redis] = await Promise.all([noPg ? null : startPostgres(), noRedis ? null : startRedis()]);
    try {
      const name = [redis ? 'Redis rooms' : 'memory rooms', postgres ? 'PostgreSQL' : 'SQLite'].join(' + ');
      const env = {
        ...(postgres ? { KESTROVA_TEST_POSTGRES_URL: postgres.url } : {}),
        ...(redis ? { KESTROVA_TEST_REDIS_URL: redis.url } : {}),
      };
      failed += (await pass(name, env)) === 0 ? 0 : 1;
    } finally {
      await Promise.all([postgres?.stop(), redis?.stop()]);
    }
  }
}
process.exit(failed ? 1 : 0);

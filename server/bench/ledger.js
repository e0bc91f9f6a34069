// Ledger run: how many matches a second the database settles, on the SQLite
// file and on PostgreSQL (a throwaway cluster, fsync on, as in service), with
// several processes' worth of matches in flight at once. Each match is the
// ledger's steps as the server takes them: a start charging four members, two
// paid places, the close. Prints per engine and concurrency the matches and
// transactions per second and the p50/p99 time of one step.
//
//   node bench/ledger.js [--matches 2000] [--concurrency 1,8,32]
//                        [--engines sqlite,postgres]

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { loadConfig } from '../src/config.js';
import { openDatabase } from '../src/db.js';
import { createAccounts } from '../src/accounts.js';
import { createSettlement } from '../src/settlement.js';
import { startPostgres, postgresMissing } from '../test/services/postgres.js';
import { percentile } from './percentile.js';

const { values: opts } = parseArgs({
  options: {
    matches: { type: 'string', default: '2000' },
    concurrency: { type: 'string', default: '1,8,32' },
    engines: { type: 'string', default: 'sqlite,postgres' },
  },
});
const MATCHES = Number(opts.matches);
const LEVELS = opts.concurrency.split(',').map(Number);
const BID = 500;
const MEMBERS = 4;

async function run(db, label) {
  const accounts = createAccounts(db, { initialCoins: 1e9, tokenTtlMs: 3600_000 });
  const settlement = createSettlement(db, { owner: 'bench' });
  // enough members that matches in flight rarely share one (as in play)
  const users = [];
  for (let i = 0; i < Math.max(...LEVELS) * MEMBERS * 4; i++) {
    users.push((await accounts.signUp({ email: `b${label}${i}@example.com`, passwordHash: 'x', nickName: `B${i}` })).user.id);
  }
  const rows = [];
  for (const level of LEVELS) {
    const times = [];
    const timed = async (fn) => {
      const t = performance.now();
      const out = await fn();
      times.push(performance.now() - t);
      return out;
    };
    let next = 0;
    const worker = async (w) => {
      while (next < MATCHES) {
        const n = next++;
        const base = ((w * 4 + (n % 4)) * MEMBERS) % users.length;
        const members = users.slice(base, base + MEMBERS);
        const { matchId } = await timed(() => settlement.start({ roomId: `r${label}${level}-${n}`, bid: BID, seats: MEMBERS, userIds: members }));
        await timed(() => settlement.award(matchId, members[0], { place: 1, prize: 3 * BID, win: true }));
        await timed(() => settlement.award(matchId, members[1], { place: 2, prize: BID, win: false }));
        await timed(() => settlement.close(matchId));
      }
    };
    const began = performance.now();
    await Promise.all(Array.from({ length: level }, (_, w) => worker(w)));
    const seconds = (performance.now() - began) / 1000;
    times.sort((a, b) => a - b);
    const row = {
      engine: label, concurrency: level, matches_per_s: Math.round(MATCHES / seconds),
      steps_per_s: Math.round(times.length / seconds), step_p50_ms: percentile(times, 50).toFixed(2), step_p99_ms: percentile(times, 99).toFixed(2),
    };
    console.log(JSON.stringify(row));
    rows.push(row);
  }
  return rows;
}

const all = [];
const engines = opts.engines.split(',');
if (engines.includes('sqlite')) {
  const dir = mkdtempSync(join(tmpdir(), 'kestrova-bench-ledger-'));
  const db = await openDatabase(loadConfig({ KESTROVA_DB: join(dir, 'bench.sqlite') }));
  try {
    all.push(...(await run(db, 'sqlite')));
  } finally {
    await db.close();
    rmSync(dir, { recursive: true, force: true });
  }
}
if (engines.includes('postgres')) {
  const missing = postgresMissing();
  if (missing) {
    console.log(`# postgres skipped: ${missing}`);
  } else {
    const pg = await startPostgres({ durable: true });
    const db = await openDatabase(loadConfig({ DATABASE_URL: pg.url, DATABASE_POOL: String(Math.max(...LEVELS)) }));
    try {
      all.push(...(await run(db, 'postgres')));
    } finally {
      await db.close();
      await pg.stop();
    }
  }
}

console.log('\n| engine | matches in flight | matches/s | ledger steps/s | step p50 | step p99 |');
console.log('|---|---|---|---|---|---|');
for (const r of all) {
  console.log(`| ${r.engine} | ${r.concurrency} | ${r.matches_per_s} | ${r.steps_per_s} | ${r.step_p50_ms} ms | ${r.step_p99_ms} ms |`);
}

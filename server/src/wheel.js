import { randomInt } from 'node:crypto';

// The fortune wheel: its sectors in wheel order, the price of a paid turn,
// and the spin itself. The draw and the credit happen here, in one
// transaction with the balance and the time of the last free turn, so a
// client can neither pick its prize nor take one free turn twice (from two
// devices, or on two processes of one deployment).

// Big prizes are rare: the weights add up to 1000, so a weight is a chance in a thousand.
export const SECTORS = [
  { label: '100', reward: 100, weight: 300 },
  { label: '250', reward: 250, weight: 220 },
  { label: '500', reward: 500, weight: 180 },
  { label: '1K', reward: 1000, weight: 130 },
  { label: '2K', reward: 2000, weight: 90 },
  { label: '5K', reward: 5000, weight: 50 },
  { label: '10K', reward: 10000, weight: 25 },
  { label: '50K', reward: 50000, weight: 5 },
];
export const TURN_COST = 300;

// r runs from 1 up to and including the total, so every sector, the rarest
// last one too, comes up with exactly its weight's share.
export function sectorFor(r, sectors = SECTORS) {
  let sum = 0;
  for (let k = 0; k < sectors.length; k++) {
    sum += sectors[k].weight;
    if (r <= sum) return k;
  }
  return 0;
}

export function drawSector(sectors = SECTORS) {
  const total = sectors.reduce((s, x) => s + x.weight, 0);
  return sectorFor(total <= 1 ? 1 : randomInt(1, total + 1), sectors);
}

// freeIntervalMs: the time from one free turn to the next.
export function createWheel(db, { freeIntervalMs, draw = drawSector, clock = Date.now }) {
  const nextFreeIn = (user, t) => Math.max(0, Number(user.wheel_free_at) + freeIntervalMs - t);

  return {
    // What the client shows before a turn: the sectors, the price and the countdown.
    state: async (userId) => {
      const user = await db.get('SELECT wheel_free_at FROM users WHERE id = ?', [userId]);
      if (!user) return { error: 'no_user' };
      return { nextFreeInMs: nextFreeIn(user, clock()) };
    },

    spin: (userId, { paid }) => db.transaction(async (tx) => {
      const user = await tx.get(`SELECT * FROM users WHERE id = ?${tx.forUpdate}`, [userId]);
      if (!user) return { error: 'no_user' };
      const t = clock();
      if (!paid && nextFreeIn(user, t) > 0) return { error: 'free_turn_not_ready', nextFreeInMs: nextFreeIn(user, t) };
      if (paid && Number(user.coins) < TURN_COST) return { error: 'not_enough_coins' };
      const sector = draw();
      const reward = SECTORS[sector].reward;
      const coins = Number(user.coins) + reward - (paid ? TURN_COST : 0);
      const freeAt = paid ? Number(user.wheel_free_at) : t;
      const { rows } = await tx.run('UPDATE users SET coins = ?, wheel_free_at = ?, updated_at = ? WHERE id = ? RETURNING *',
        [coins, freeAt, new Date(t).toISOString(), userId]);
      return { user: rows[0], sector, reward, nextFreeInMs: nextFreeIn(rows[0], t) };
    }),
  };
}

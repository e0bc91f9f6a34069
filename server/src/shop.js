import { packPrice } from './prices.js';

// The shop: which packs an account owns, and buying one. The price is the
// server's, taken in one transaction with the record of the pack, so a pack
// is paid once and owned for good, on every device.

export function createShop(db) {
  const owned = async (ex, userId) => {
    const rows = await ex.query('SELECT kind, pack FROM purchases WHERE user_id = ? ORDER BY kind, pack', [userId]);
    const o = { chat: [], emoji: [] };
    for (const r of rows) o[r.kind]?.push(Number(r.pack));
    return o;
  };

  return {
    owned: (userId) => owned(db, userId),

    buy: (userId, kind, pack) => db.transaction(async (tx) => {
      const price = packPrice(kind, pack);
      if (price === null) return { error: 'unknown_pack' };
      const user = await tx.get(`SELECT * FROM users WHERE id = ?${tx.forUpdate}`, [userId]);
      if (!user) return { error: 'no_user' };
      if (await tx.get('SELECT 1 AS x FROM purchases WHERE user_id = ? AND kind = ? AND pack = ?', [userId, kind, pack])) {
        return { error: 'already_owned' };
      }
      if (Number(user.coins) < price) return { error: 'not_enough_coins' };
      const t = new Date().toISOString();
      const { rows } = await tx.run('UPDATE users SET coins = ?, updated_at = ? WHERE id = ? RETURNING *',
        [Number(user.coins) - price, t, userId]);
      await tx.run('INSERT INTO purchases (user_id, kind, pack, price, created_at) VALUES (?, ?, ?, ?, ?)',
        [userId, kind, pack, price, t]);
      return { user: rows[0], owned: await owned(tx, userId) };
    }),
  };
}

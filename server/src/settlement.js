// Stakes and prizes of matches. The ledger lives in the database, not in the
// room state, so "one report per member and match" holds whichever server
// process receives a report: each step below is one transaction that first
// locks the match's row, so steps on one match run one after another, and a
// place is written only where none was (UNIQUE (match_id, place) backs it).
//
// Bots are played on the clients and never reach the server, so a match is
// settled among the members who paid their bid: places are given in the order
// the paying members report, and the prize table is applied to the number of
// paying members. The pot therefore always equals what was paid in.

const now = () => new Date().toISOString();

// Prize table of the client, by number of paying members.
export function prizes(bid, paying) {
  switch (paying) {
    case 2: return [2 * bid, 0];
    case 3: return [2 * bid, bid];
    case 4: return [3 * bid, bid];
    default: return [bid, 0];
  }
}

// owner: the id of this server process, kept with each match it starts, so
// that the matches of a process that died can be told from those still played.
export function createSettlement(db, { owner }) {
  const lockMatch = (tx, matchId) => tx.get(`SELECT * FROM matches WHERE id = ?${tx.forUpdate}`, [matchId]);
  const openMembers = (tx, matchId) => tx.query(
    'SELECT user_id FROM match_members WHERE match_id = ? AND paid = 1 AND place IS NULL AND departed = 0 ORDER BY user_id',
    [matchId],
  );

  // Gives the member the next place and its prize; false when the member has
  // a place already or has left.
  const place = async (tx, match, userId) => {
    const placed = (await tx.get('SELECT COUNT(*) AS n FROM match_members WHERE match_id = ? AND place IS NOT NULL', [match.id])).n;
    const placeNo = Number(placed) + 1;
    const [first, second] = prizes(match.bid, match.paid_count);
    const prize = placeNo === 1 ? first : placeNo === 2 ? second : 0;
    const set = await tx.run(
      'UPDATE match_members SET place = ?, prize = ? WHERE match_id = ? AND user_id = ? AND paid = 1 AND place IS NULL AND departed = 0',
      [placeNo, prize, match.id, userId],
    );
    if (set.changes !== 1) return null;
    const win = placeNo === 1 ? 1 : 0;
    await tx.run(`UPDATE users SET coins = coins + ?, total_earning = total_earning + ?,
                    two_player_wins = two_player_wins + ?, four_player_wins = four_player_wins + ?, updated_at = ?
                  WHERE id = ?`,
    [prize, prize, match.seats === 2 ? win : 0, match.seats === 2 ? 0 : win, now(), userId]);
    return { place: placeNo, prize };
  };

  // Settles the match once no paying member can still report; true when this
  // call did it.
  const settleIfDone = async (tx, matchId) => (await openMembers(tx, matchId)).length === 0 &&
    (await tx.run('UPDATE matches SET settled_at = ? WHERE id = ? AND settled_at IS NULL', [now(), matchId])).changes === 1;

  return {
    // Takes every member's bid; a member who cannot cover it plays unpaid and
    // is left out of places and prizes.
    start: ({ roomId, bid, seats, userIds }) => db.transaction(async (tx) => {
      const t = now();
      const { rows } = await tx.run(
        'INSERT INTO matches (room_id, bid, seats, paid_count, owner, started_at) VALUES (?, ?, ?, 0, ?, ?) RETURNING id',
        [roomId, bid, seats, owner, t],
      );
      const matchId = Number(rows[0].id);
      const paid = [];
      for (const id of userIds) {
        const charged = await tx.run(
          'UPDATE users SET coins = coins - ?, game_played = game_played + 1, updated_at = ? WHERE id = ? AND coins >= ?',
          [bid, t, id, bid],
        );
        const ok = charged.changes === 1;
        await tx.run('INSERT INTO match_members (match_id, user_id, paid) VALUES (?, ?, ?)', [matchId, id, ok ? 1 : 0]);
        if (ok) paid.push(id);
      }
      await tx.run('UPDATE matches SET paid_count = ? WHERE id = ?', [paid.length, matchId]);
      return { matchId, paid };
    }),

    // One finish report. Returns null when the report does not count (not a
    // paying member, reported already, left, match settled).
    report: (matchId, userId) => db.transaction(async (tx) => {
      const match = await lockMatch(tx, matchId);
      if (!match || match.settled_at) return null;
      const r = await place(tx, match, userId);
      return r && { ...r, settled: await settleIfDone(tx, matchId) };
    }),

    // A paying member who leaves before reporting forfeits the bid.
    depart: (matchId, userId) => db.transaction(async (tx) => {
      const match = await lockMatch(tx, matchId);
      if (!match || match.settled_at) return false;
      await tx.run('UPDATE match_members SET departed = 1 WHERE match_id = ? AND user_id = ? AND place IS NULL', [matchId, userId]);
      return settleIfDone(tx, matchId);
    }),

    // Closes a match that can no longer be played (its server process died).
    // Where every place is known (at most one paying member still playing)
    // it is settled as that member's report would have settled it; otherwise
    // each member still playing gets the bid back, out of what is left of the
    // pot after the prizes already paid (shared equally when a first place
    // has taken more than its bid). Returns null when the match was closed
    // already, else what was done.
    recover: (matchId) => db.transaction(async (tx) => {
      const match = await lockMatch(tx, matchId);
      if (!match || match.settled_at) return null;
      const open = (await openMembers(tx, matchId)).map((r) => r.user_id);
      const out = { matchId, placed: [], refunded: [] };
      if (open.length <= 1) {
        for (const userId of open) out.placed.push({ userId, ...(await place(tx, match, userId)) });
      } else {
        const paidOut = Number((await tx.get('SELECT COALESCE(SUM(prize), 0) AS s FROM match_members WHERE match_id = ?', [matchId])).s);
        const left = match.bid * match.paid_count - paidOut;
        const each = Math.max(0, Math.min(match.bid, Math.floor(left / open.length)));
        for (const userId of open) {
          await tx.run('UPDATE match_members SET refund = ? WHERE match_id = ? AND user_id = ?', [each, matchId, userId]);
          await tx.run('UPDATE users SET coins = coins + ?, updated_at = ? WHERE id = ?', [each, now(), userId]);
          out.refunded.push({ userId, coins: each });
        }
      }
      await tx.run('UPDATE matches SET settled_at = ?, recovered = 1 WHERE id = ?', [now(), matchId]);
      return out;
    }),

    // Matches not settled yet, oldest first: { id, room_id, owner, started_at }.
    openMatches: () => db.query('SELECT id, room_id, owner, started_at FROM matches WHERE settled_at IS NULL ORDER BY id'),
  };
}

// Stakes and prizes of matches. The ledger lives in the database, not in the
// room state, so "one report per member and match" holds whichever server
// process receives a report: each step below is one transaction that first
// locks the match's row, so steps on one match run one after another, and a
// place is written only where none was (UNIQUE (match_id, place) backs it).
//
// What a place pays is decided by payouts.js from the referee's places; this
// module stores it.

const now = () => new Date().toISOString();

// owner: the id of this server process (or a function giving it: the id
// changes when the process starts over), kept with each match it starts, so
// that the matches of a process that died can be told from those still played.
export function createSettlement(db, { owner }) {
  const ownerNow = typeof owner === 'function' ? owner : () => owner;
  const lockMatch = (tx, matchId) => tx.get(`SELECT * FROM matches WHERE id = ?${tx.forUpdate}`, [matchId]);
  const openMembers = (tx, matchId) => tx.query(
    'SELECT user_id FROM match_members WHERE match_id = ? AND paid = 1 AND place IS NULL AND departed = 0 ORDER BY user_id',
    [matchId],
  );

  // Whether a place of the match has been given, to a member or to the house.
  const placeTaken = async (tx, matchId, placeNo) => (
    await tx.get('SELECT 1 AS taken FROM match_members WHERE match_id = ? AND place = ?', [matchId, placeNo])
  ) || (await tx.get('SELECT 1 AS taken FROM house_places WHERE match_id = ? AND place = ?', [matchId, placeNo]));

  // Marks the match settled; true when this call did it.
  const markSettled = async (ex, matchId) =>
    (await ex.run('UPDATE matches SET settled_at = ? WHERE id = ? AND settled_at IS NULL', [now(), matchId])).changes === 1;
  // Settles the match once no paying member can still report.
  const settleIfDone = async (tx, matchId) => (await openMembers(tx, matchId)).length === 0 && markSettled(tx, matchId);

  return {
    // Takes every member's bid; a member who cannot cover it plays unpaid and
    // is left out of places and prizes.
    start: ({ roomId, bid, seats, userIds }) => db.transaction(async (tx) => {
      const t = now();
      const { rows } = await tx.run(
        'INSERT INTO matches (room_id, bid, seats, paid_count, owner, started_at) VALUES (?, ?, ?, 0, ?, ?) RETURNING id',
        [roomId, bid, seats, ownerNow(), t],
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

    // Credits a paying member's place: { place, prize, refund, win }. False
    // when it does not count (not a paying member, placed already, left,
    // match settled). A prize counts as earnings; a refund does not.
    award: (matchId, userId, { place: placeNo, prize, refund = 0, win }) => db.transaction(async (tx) => {
      const match = await lockMatch(tx, matchId);
      if (!match || match.settled_at) return false;
      // a place is given once (the row lock makes the check hold)
      if (await placeTaken(tx, matchId, placeNo)) return false;
      const set = await tx.run(
        'UPDATE match_members SET place = ?, prize = ?, refund = ? WHERE match_id = ? AND user_id = ? AND paid = 1 AND place IS NULL AND departed = 0',
        [placeNo, prize, refund, matchId, userId],
      );
      if (set.changes !== 1) return false;
      const w = win ? 1 : 0;
      await tx.run(`UPDATE users SET coins = coins + ?, total_earning = total_earning + ?,
                      two_player_wins = two_player_wins + ?, four_player_wins = four_player_wins + ?, updated_at = ?
                    WHERE id = ?`,
      [prize + refund, prize, match.seats === 2 ? w : 0, match.seats === 2 ? 0 : w, now(), userId]);
      return true;
    }),

    // A place whose prize goes back to the house (a bot's, or a member's who
    // plays unpaid): `amount` is what it took from the pot. False when the
    // place was given already or the match is settled.
    awardHouse: (matchId, { place: placeNo, amount }) => db.transaction(async (tx) => {
      const match = await lockMatch(tx, matchId);
      if (!match || match.settled_at || (await placeTaken(tx, matchId, placeNo))) return false;
      await tx.run('INSERT INTO house_places (match_id, place, amount) VALUES (?, ?, ?)', [matchId, placeNo, amount]);
      return true;
    }),

    // The match is over; true when this call closed it.
    close: (matchId) => markSettled(db, matchId),

    // A paying member who leaves before reporting forfeits the bid.
    depart: (matchId, userId) => db.transaction(async (tx) => {
      const match = await lockMatch(tx, matchId);
      if (!match || match.settled_at) return false;
      await tx.run('UPDATE match_members SET departed = 1 WHERE match_id = ? AND user_id = ? AND place IS NULL', [matchId, userId]);
      return settleIfDone(tx, matchId);
    }),

    // Closes a match that can no longer be played (its server process died).
    // Places already paid stay paid. Each paying member still playing (no
    // place, not left) gets the bid back, out of what is left of the pot (the
    // members' bids and the house's for the bot seats) after what was paid
    // and what the places of the house took back;
    // shared equally when less than their bids is left. A match with nobody
    // still playing is only closed. Returns null when it was closed already,
    // else what was done.
    recover: (matchId) => db.transaction(async (tx) => {
      const match = await lockMatch(tx, matchId);
      if (!match || match.settled_at) return null;
      const open = (await openMembers(tx, matchId)).map((r) => r.user_id);
      const sums = await tx.get('SELECT COUNT(*) AS members, COALESCE(SUM(prize + refund), 0) AS paid_out FROM match_members WHERE match_id = ?', [matchId]);
      const bots = Math.max(0, match.seats - Number(sums.members));
      const house = await tx.get('SELECT COALESCE(SUM(amount), 0) AS taken FROM house_places WHERE match_id = ?', [matchId]);
      const left = match.bid * (match.paid_count + bots) - Number(sums.paid_out) - Number(house.taken);
      const each = open.length === 0 ? 0 : Math.max(0, Math.min(match.bid, Math.floor(left / open.length)));
      const refunded = [];
      for (const userId of open) {
        await tx.run('UPDATE match_members SET refund = ? WHERE match_id = ? AND user_id = ?', [each, matchId, userId]);
        await tx.run('UPDATE users SET coins = coins + ?, updated_at = ? WHERE id = ?', [each, now(), userId]);
        refunded.push({ userId, coins: each });
      }
      await tx.run('UPDATE matches SET settled_at = ?, recovered = 1 WHERE id = ?', [now(), matchId]);
      return { matchId, refunded };
    }),

    // The processes that own matches not settled yet.
    openOwners: async () => (await db.query('SELECT DISTINCT owner FROM matches WHERE settled_at IS NULL')).map((r) => r.owner),
    // That owner's matches not settled yet, started before the given time
    // (ISO text) if one is given, oldest first: { id, room_id, started_at }.
    openMatches: (matchOwner, startedBefore = null) => db.query(
      `SELECT id, room_id, started_at FROM matches WHERE settled_at IS NULL AND owner = ?${startedBefore ? ' AND started_at < ?' : ''} ORDER BY id`,
      startedBefore ? [matchOwner, startedBefore] : [matchOwner],
    ),
  };
}

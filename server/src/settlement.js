// Stakes and prizes of matches. The ledger lives in the database, not in the
// room state, so "one report per member and match" holds even if the room
// module is replaced by one shared between processes.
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

export function createSettlement(db) {
  const q = {
    insertMatch: db.prepare('INSERT INTO matches (room_id, bid, seats, paid_count, started_at) VALUES (?, ?, ?, 0, ?)'),
    setPaidCount: db.prepare('UPDATE matches SET paid_count = ? WHERE id = ?'),
    user: db.prepare('SELECT id, coins FROM users WHERE id = ?'),
    charge: db.prepare('UPDATE users SET coins = coins - ?, game_played = game_played + 1, updated_at = ? WHERE id = ? AND coins >= ?'),
    insertMember: db.prepare('INSERT INTO match_members (match_id, user_id, paid) VALUES (?, ?, ?)'),
    match: db.prepare('SELECT * FROM matches WHERE id = ?'),
    member: db.prepare('SELECT * FROM match_members WHERE match_id = ? AND user_id = ?'),
    placed: db.prepare('SELECT COUNT(*) AS n FROM match_members WHERE match_id = ? AND place IS NOT NULL'),
    setPlace: db.prepare('UPDATE match_members SET place = ?, prize = ? WHERE match_id = ? AND user_id = ?'),
    credit: db.prepare(`UPDATE users SET coins = coins + @prize, total_earning = total_earning + @prize,
                          two_player_wins = two_player_wins + @two, four_player_wins = four_player_wins + @four,
                          updated_at = @t WHERE id = @id`),
    depart: db.prepare('UPDATE match_members SET departed = 1 WHERE match_id = ? AND user_id = ?'),
    open: db.prepare('SELECT COUNT(*) AS n FROM match_members WHERE match_id = ? AND paid = 1 AND place IS NULL AND departed = 0'),
    settle: db.prepare('UPDATE matches SET settled_at = ? WHERE id = ? AND settled_at IS NULL'),
  };

  // Settles the match once no paying member can still report; true when this
  // call did it.
  const settleIfDone = (matchId) => q.open.get(matchId).n === 0 && q.settle.run(now(), matchId).changes > 0;

  return {
    // Takes every member's bid; a member who cannot cover it plays unpaid and
    // is left out of places and prizes.
    start: db.transaction(({ roomId, bid, seats, userIds }) => {
      const matchId = Number(q.insertMatch.run(roomId, bid, seats, now()).lastInsertRowid);
      const paid = [];
      for (const id of userIds) {
        const ok = q.charge.run(bid, now(), id, bid).changes === 1;
        q.insertMember.run(matchId, id, ok ? 1 : 0);
        if (ok) paid.push(id);
      }
      q.setPaidCount.run(paid.length, matchId);
      return { matchId, paid };
    }),

    // One finish report. Returns null when the report does not count (not a
    // paying member, reported already, match settled).
    report: db.transaction((matchId, userId) => {
      const match = q.match.get(matchId);
      const member = q.member.get(matchId, userId);
      if (!match || match.settled_at || !member || !member.paid || member.place !== null || member.departed) return null;
      const place = q.placed.get(matchId).n + 1;
      const [first, second] = prizes(match.bid, match.paid_count);
      const prize = place === 1 ? first : place === 2 ? second : 0;
      q.setPlace.run(place, prize, matchId, userId);
      const win = place === 1 ? 1 : 0;
      q.credit.run({
        id: userId, prize, t: now(),
        two: match.seats === 2 ? win : 0,
        four: match.seats === 2 ? 0 : win,
      });
      return { place, prize, settled: settleIfDone(matchId) };
    }),

    // A paying member who leaves before reporting forfeits the bid.
    depart: db.transaction((matchId, userId) => {
      q.depart.run(matchId, userId);
      return settleIfDone(matchId);
    }),
  };
}

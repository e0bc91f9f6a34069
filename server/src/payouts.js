// What a match pays: the prizes the match screen shows for its seat count
// (bots included), by the places the referee gives. The pot is every seat's
// bid: the members' as charged at the start, and the house's for each bot
// seat; a bot's prize goes back to the house, a place nobody reaches pays
// nobody, a member who leaves unplaced forfeits the bid.

// The prize badges and the result window: first and second place.
export function prizeTable(bid, seats) {
  switch (seats) {
    case 2: return [2 * bid, 0];
    case 3: return [2 * bid, bid];
    case 4: return [3 * bid, bid];
    default: return [bid, 0];
  }
}

// The money of one match, place by place. A member who could not cover the
// bid plays unpaid: the pot lacks that bid, so a prize is never more than what
// is left of the pot (with every seat paid for, the screen's prizes always fit),
// and a prize cut short is only money given back: neither earnings nor a win.
export class Purse {
  constructor({ bid, seats, paid, bots }) {
    this.bid = bid;
    this.seats = seats;
    this.prizes = prizeTable(bid, seats);
    this.left = bid * (paid + bots);
  }

  // What a seat placed `place` is credited: { prize, refund, win }. A lone
  // seat (everyone else gone before the start) gets its bid back, which is
  // neither a prize nor a win; the screen shows it no prize.
  award(place, { paid }) {
    if (this.seats < 2) {
      const refund = paid ? Math.min(this.bid, this.left) : 0;
      this.left -= refund;
      return { prize: 0, refund, win: false };
    }
    const due = place <= 2 ? this.prizes[place - 1] : 0;
    const amount = Math.min(due, this.left);
    this.left -= amount;
    if (!paid) return { prize: 0, refund: 0, win: false };
    if (amount < due) return { prize: 0, refund: amount, win: false };
    return { prize: amount, refund: 0, win: place === 1 && amount > 0 };
  }
}

// Pays the referee's places of the matches this process referees as they
// come, one match step after another; `onSettled(roomId)` once a match is over
// and paid.
export function createPayouts({ settlement, log, onSettled }) {
  const matches = new Map();

  const pay = async (m) => {
    for (const { userId, place } of m.referee.takePlacings()) {
      const paid = userId !== null && m.paid.has(userId);
      const award = m.purse.award(place, { paid });
      if (userId === null || !paid) {
        log.info('place taken', { room: m.roomId, match: m.matchId, seat: userId ?? 'bot', place, prize: award.prize });
        continue;
      }
      const done = await settlement.award(m.matchId, Number(userId), { place, ...award });
      log.info('place paid', { room: m.roomId, match: m.matchId, user: userId, place, ...award, applied: done });
    }
    if (m.referee.decided() && !m.closed) {
      m.closed = true;
      matches.delete(m.roomId);
      if (await settlement.close(m.matchId)) {
        log.info('match settled', { room: m.roomId, match: m.matchId });
        onSettled(m.roomId);
      }
    }
  };

  return {
    // At the start: the referee of the room's match and who paid the bid.
    open(roomId, { matchId, referee, bid, paid }) {
      const bots = referee.ids.filter((id) => !referee.seatOf.has(id)).length;
      const m = {
        roomId, matchId, referee, paid: new Set(paid.map(String)), closed: false,
        purse: new Purse({ bid, seats: referee.seats, paid: paid.length, bots }),
        chain: Promise.resolve(),
      };
      matches.set(roomId, m);
      this.update(roomId);
    },

    // After every action the referee accepted: pays what it placed.
    update(roomId) {
      const m = matches.get(roomId);
      if (!m) return Promise.resolve();
      m.chain = m.chain.then(() => pay(m)).catch((e) => log.error('payout failed', { room: roomId, match: m.matchId, err: e?.message }));
      return m.chain;
    },

    // A member left: the departure is written after the places paid before
    // it (a member placed just before leaving keeps the prize), then what the
    // referee placed on it is paid. True when the departure settled the match.
    depart(roomId, matchId, userId) {
      const m = matches.get(roomId);
      if (!m) return settlement.depart(matchId, userId);
      let settled = false;
      m.chain = m.chain
        .then(async () => { settled = await settlement.depart(matchId, userId); })
        .then(() => pay(m))
        .catch((e) => log.error('payout failed', { room: roomId, match: matchId, err: e?.message }));
      return m.chain.then(() => settled);
    },

    drain: () => Promise.all([...matches.values()].map((m) => m.chain)),
  };
}

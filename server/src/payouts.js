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

  // What a seat placed `place` is credited: { prize, refund, win, taken },
  // `taken` being what the place takes from the pot (the house's when the
  // seat is a bot's or unpaid). A lone seat (everyone else gone before the
  // start) gets its bid back, which is neither a prize nor a win; the screen
  // shows it no prize.
  award(place, { paid }) {
    if (this.seats < 2) {
      const refund = paid ? Math.min(this.bid, this.left) : 0;
      this.left -= refund;
      return { prize: 0, refund, win: false, taken: refund };
    }
    const due = place <= 2 ? this.prizes[place - 1] : 0;
    const amount = Math.min(due, this.left);
    this.left -= amount;
    if (!paid) return { prize: 0, refund: 0, win: false, taken: amount };
    if (amount < due) return { prize: 0, refund: amount, win: false, taken: amount };
    return { prize: amount, refund: 0, win: place === 1 && amount > 0, taken: amount };
  }
}

// A ledger step that could not be written (the database unreachable) is
// tried again after this long, twice as long each time up to the cap.
const RETRY_MS = 200;
const RETRY_CAP_MS = 5000;

// Pays the referee's places of the matches this process referees as they
// come, one match step after another; `onSettled(roomId)` once a match is over
// and paid. Each match keeps its steps (places, with what they pay worked out
// once, and departures) in order until the ledger has them: a step the
// database refuses for being unreachable stays first in line and is tried
// again until written, so no place is lost to an outage and none is paid
// twice (the ledger gives a place once).
export function createPayouts({ settlement, log, onSettled }) {
  const matches = new Map();

  const write = async (m, step) => {
    if (step.kind === 'depart') return settlement.depart(m.matchId, step.userId);
    const { userId, place, paid, award } = step;
    if (!paid) {
      const done = await settlement.awardHouse(m.matchId, { place, amount: award.taken });
      log.info('place taken', { room: m.roomId, match: m.matchId, seat: userId ?? 'bot', place, prize: award.prize, house: award.taken, applied: done });
      return false;
    }
    const { prize, refund, win } = award;
    const done = await settlement.award(m.matchId, Number(userId), { place, prize, refund, win });
    log.info('place paid', { room: m.roomId, match: m.matchId, user: userId, place, prize, refund, win, applied: done });
    return false;
  };

  const settled = (m) => {
    m.closed = true;
    matches.delete(m.roomId);
    log.info('match settled', { room: m.roomId, match: m.matchId });
    onSettled(m.roomId);
  };

  const take = (m) => {
    for (const { userId, place } of m.referee.takePlacings()) {
      const paid = userId !== null && m.paid.has(userId);
      m.steps.push({ kind: 'place', userId, place, paid, award: m.purse.award(place, { paid }) });
    }
  };

  // The referee may place seats while a step is written (a departure handed
  // over from another process arrives meanwhile): its places are taken again
  // before each step and before the close, so a match is never closed ahead
  // of a place it gave.
  const flush = async (m) => {
    for (take(m); m.steps.length > 0 && !m.closed; take(m)) {
      const closedIt = await write(m, m.steps[0]);
      m.steps.shift();
      if (closedIt) settled(m);
    }
    if (m.referee.decided() && !m.closed) {
      if (await settlement.close(m.matchId)) settled(m);
      else {
        m.closed = true;
        matches.delete(m.roomId);
      }
    }
  };

  // One attempt, after the steps before it; on a failure the match is tried
  // again later by itself.
  const run = (m) => {
    m.chain = m.chain.then(() => flush(m)).then(() => { m.wait = RETRY_MS; }, (e) => {
      log.warn('ledger step deferred', { room: m.roomId, match: m.matchId, steps: m.steps.length, retry_ms: m.wait, err: e?.message });
      if (!m.retry && !m.closed) {
        m.retry = setTimeout(() => { m.retry = null; if (matches.get(m.roomId) === m) run(m); }, m.wait);
        m.retry.unref();
      }
      m.wait = Math.min(RETRY_CAP_MS, m.wait * 2);
    });
    return m.chain;
  };

  return {
    // At the start: the referee of the room's match and who paid the bid.
    open(roomId, { matchId, referee, bid, paid }) {
      const bots = referee.ids.filter((id) => !referee.seatOf.has(id)).length;
      const m = {
        roomId, matchId, referee, paid: new Set(paid.map(String)), closed: false, steps: [],
        purse: new Purse({ bid, seats: referee.seats, paid: paid.length, bots }),
        chain: Promise.resolve(), retry: null, wait: RETRY_MS,
      };
      matches.set(roomId, m);
      run(m);
    },

    // After every action the referee accepted: pays what it placed.
    update(roomId) {
      const m = matches.get(roomId);
      return m ? run(m) : Promise.resolve();
    },

    // A member left: the departure is written after every place the referee
    // has given so far, those it gave on the departure included (a member
    // placed just before leaving keeps the prize, even while an earlier step
    // is still being written: after the departure the place would not count).
    // Resolves after one attempt. `matchId` null: the match this process
    // pays for the room, if any.
    async depart(roomId, matchId, userId) {
      const m = matches.get(roomId);
      if (m) {
        take(m);
        m.steps.push({ kind: 'depart', userId });
        return run(m);
      }
      if (matchId === null) return;
      if (await settlement.depart(matchId, userId)) {
        log.info('match settled', { room: roomId, match: matchId });
        onSettled(roomId);
      }
    },

    // Whether this process still referees and pays the match.
    runs: (matchId) => [...matches.values()].some((m) => Number(m.matchId) === Number(matchId)),

    // Gives up every match this process runs (it stops, or starts over), once
    // what could be written of them is: resolves to their { roomId, matchId }.
    async release() {
      const all = [...matches.values()];
      for (const m of all) {
        clearTimeout(m.retry);
        await run(m);
        matches.delete(m.roomId);
        m.closed = true;
      }
      return all.map((m) => ({ roomId: m.roomId, matchId: m.matchId, unwritten: m.steps.length }));
    },

    drain: () => Promise.all([...matches.values()].map((m) => m.chain)),
  };
}

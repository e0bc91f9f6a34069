import { createRequire } from 'node:module';
import { randomBytes, randomInt } from 'node:crypto';

// The server's match referee: the client's own rules (src/rules, compiled
// into native/referee.node) check every relayed turn action in the order the
// server relays it, play the bot seats from the bot move table, and give the
// places that settlement pays by.

const { Referee, usableBotTable, fairDie, diceCommitment } = createRequire(import.meta.url)('../native/build/Release/referee.node');

// Whether a "173" text is a bot move table; the clients add no bots for any other.
export { usableBotTable, fairDie, diceCommitment };

// The bot move table the server draws for a table with bots ("173"): 100 die
// values 1..6 and 100 pauses, each uniform, the pauses within the clients' own
// bounds (playerTime / 10 to playerTime / 8 of the screens' 20 s clock),
// written as the clients write reals (at most 7 significant digits, "." as
// the point, no trailing zeros; so a pause just below 2.5 s is written 2.5,
// which the clients' closed range holds too).
export const BOT_TABLE_LENGTH = 100;
const BOT_PAUSE = { low: 2, high: 2.5 };
// `int(min, max)`: a whole number min <= n < max (a seeded one in tests).
export function drawBotTable(int = randomInt) {
  const values = Array.from({ length: BOT_TABLE_LENGTH }, () => int(1, 7));
  const pauses = Array.from({ length: BOT_TABLE_LENGTH }, () => {
    const x = BOT_PAUSE.low + (BOT_PAUSE.high - BOT_PAUSE.low) * (int(0, 2 ** 32) / 2 ** 32);
    return String(Number(x.toPrecision(7)));
  });
  return `${values.join(',')};${pauses.join(',')}`;
}

export const MODES = { Classic: 0, Master: 1, Quick: 2 };
const ALL_MODES = [MODES.Classic, MODES.Master, MODES.Quick];
const ACT = { roll: 0, move: 1, pass: 2, leave: 3, finish: 4 };
const BOT_ID = '_BOT';

// Event codes the referee rules on; every other code is relayed unchecked.
export const REFEREED_CODES = new Set(['50', '51', '52', '172', '178']);
// A device's board at the end of its own seat's turn, "turn;seat;hash": relayed
// unchecked, and compared with the referee's own board.
export const BOARD_HASH_CODE = '179';
const BOARD_HASH = /^(0|[1-9][0-9]{0,8});(0|[1-9][0-9]{0,8});([0-9a-f]{16})$/;

// Plain decimal integers, as the clients write them (no sign, no leading zeros).
const INT = /^(0|[1-9][0-9]{0,8})$/;
const ints = (data, count) => {
  const parts = data.split(';');
  if (parts.length !== count || !parts.every((p) => INT.test(p))) return null;
  return parts.map(Number);
};

// The seats of a match as every client orders them: by player id compared
// in UTF-16 code units (JavaScript's own string order), a stable sort, with
// every bot's id "_BOT".
export function seatOrder(userIds, botCount) {
  const ids = [...userIds.map(String), ...Array(botCount).fill(BOT_ID)];
  return ids.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

// One match. `userIds`: the members at the start; `botCount` bots fill the
// other seats from `botTable` (the text of event "173"); `modes` the game
// modes the match may be played in: the table's own, or every mode for a
// table whose requests named none. `state`: a saveState() text the match
// goes on from (a device's model of a match it came back to), in its mode.
export class MatchReferee {
  constructor({ userIds, botCount = 0, botTable = '', modes = ALL_MODES, seed = randomBytes(32).toString('hex'), testDie = null, state = null }) {
    this.ids = seatOrder(userIds, botCount);
    // The match's secret for the persons' dice, and the commitment to it the
    // members get at the start; the seed itself only once no person rolls any
    // more. `rolls` counts the dice drawn from it.
    this.seed = seed;
    this.commitment = diceCommitment(seed);
    this.rolls = 0;
    this.testDie = testDie;
    // the "173" content the bots play from ('' without bots)
    this.botTable = botTable;
    this.native = new Referee(this.ids.length, this.ids.map((id) => id === BOT_ID), botTable, modes, ...(state === null ? [] : [state]));
    this.seatOf = new Map(this.ids.map((id, seat) => [id, seat]).filter(([id]) => id !== BOT_ID));
    this.places = this.ids.map(() => 0);
  }

  get seats() { return this.ids.length; }

  // An event a member sent: null when it may be relayed, else why not. A
  // member acts only for its own seat.
  check(userId, code, data) {
    const seat = this.seatOf.get(String(userId));
    if (seat === undefined) return 'the sender holds no seat in this match';
    let f;
    switch (code) {
      case '50':
        return 'die values come from the server: a device asks with "throwDice"';
      case '51':
        if (!(f = ints(data, 3))) return 'unreadable move';
        if (f[1] !== seat) return `a move for seat ${f[1]} from seat ${seat}`;
        if (f[2] < 1 || f[2] > 6) return `a move by ${f[2]}`;
        return this.native.act(ACT.move, seat, f[0], f[2]);
      case '52':
        return 'no device removes a pawn by event';
      case '172':
        if (!(f = ints(data, 1))) return 'unreadable turn end';
        if (f[0] !== seat) return `a turn end for seat ${f[0]} from seat ${seat}`;
        return this.native.act(ACT.pass, seat);
      case '178':
        if (data !== String(userId)) return 'a finish for another player';
        return this.native.act(ACT.finish, seat);
      default:
        return null;
    }
  }

  // "throwDice" from a member for roll `number` (the count of dice the
  // device has seen drawn): the next value of the seed, taken as the sender's
  // roll. { seat, value, n } when drawn, else { why }. A request for a roll
  // already drawn (sent again) or not yet due draws nothing.
  roll(userId, number) {
    const seat = this.seatOf.get(String(userId));
    if (seat === undefined) return { why: 'the sender holds no seat in this match' };
    if (!INT.test(number)) return { why: 'unreadable roll number' };
    const n = Number(number);
    if (n !== this.rolls) return { why: `a request for roll ${n}, the next is roll ${this.rolls}` };
    const value = this.testDie?.() ?? fairDie(this.seed, n);
    const why = this.native.act(ACT.roll, seat, value);
    if (why) return { why };
    this.rolls++;
    return { seat, value, n };
  }

  // The server passes the turn of the person whose clock ran out, as that
  // device's own time-out would: null when passed, else why not.
  timeOut(userId) {
    const seat = this.seatOf.get(String(userId));
    return seat === undefined ? 'the seat has no person' : this.native.act(ACT.pass, seat);
  }

  // The person whose turn it is, with the phase, or null (a bot's turn, or over).
  turnOf() {
    if (this.native.decided()) return null;
    const s = this.native.state();
    const id = this.ids[s.seat];
    return id === BOT_ID ? null : { userId: id, seat: s.seat, phase: s.phase };
  }

  // The bot steps the last accepted action set off: { rolls, moves, passes, pauses }.
  botSteps() { return this.native.botSteps(); }

  // A "179" a member sent, against the referee's board now (the device sends
  // it before its "172", so nothing has passed in between). null when they
  // agree under some mode still possible; else what the warning shows.
  compareBoard(userId, data) {
    const m = BOARD_HASH.exec(data);
    if (!m) return { why: 'unreadable board hash' };
    const [turn, seat, hash] = [Number(m[1]), Number(m[2]), m[3]];
    const boards = this.native.boards();
    if (boards.some((b) => b.turn === turn && b.hash === hash)) return null;
    const ours = boards.find((b) => b.turn === turn) ?? boards[0];
    return {
      why: ours.turn === turn ? 'board hashes differ' : 'board hash for another turn',
      seat, senderSeat: this.seatOf.get(String(userId)) ?? null,
      turn, hash, refereeTurn: ours.turn, refereeHash: ours.hash,
    };
  }

  // The member left the match (a leave or a drop).
  leave(userId) {
    const seat = this.seatOf.get(String(userId));
    if (seat !== undefined) this.native.act(ACT.leave, seat);
  }

  // Seats placed since the last call, in place order: { seat, place, userId }
  // (userId null for a bot). A place counts once every mode still possible
  // gives it.
  takePlacings() {
    const now = this.native.places();
    const out = [];
    now.forEach((place, seat) => {
      if (place > 0 && this.places[seat] === 0) {
        out.push({ seat, place, userId: this.ids[seat] === BOT_ID ? null : this.ids[seat] });
      }
    });
    this.places = now;
    return out.sort((a, b) => a.place - b.place);
  }

  placeOf(userId) {
    const seat = this.seatOf.get(String(userId));
    return seat === undefined ? 0 : this.places[seat];
  }

  // Every person's place is known, or the person left: the match is over,
  // or only bots play on.
  decided() { return this.native.decided(); }

  // The referee as text, for a device that comes back into the match: under
  // the first mode still possible, and under each of them by mode code.
  saveState() { return this.native.saveState(); }
  states() { return Object.fromEntries(this.native.modes().map((m) => [String(m), this.native.saveState(m)])); }

  // For log lines: whose turn, the phase, the modes still possible.
  describe() {
    const s = this.native.state();
    return { turn: s.seat, phase: s.phase, modes: this.native.modes().join(',') };
  }
}

// The referees of the matches this process has started, by room, and the bot
// seats a room's owner announced ("173") before its start.
export function createRefereeing({ testDice = null } = {}) {
  const bots = new Map();
  const matches = new Map();
  return {
    // The owner fills every empty seat of the table with a bot.
    botsAnnounced(room, table) {
      bots.set(room.id, { count: Math.max(0, room.seats - room.members.length), table });
    },
    // At the start: the members present and the bots announced, under the
    // table's mode. The bots stay announced until the room goes, in case the
    // start does not go through.
    open(room) {
      const b = bots.get(room.id);
      const referee = new MatchReferee({
        userIds: room.members.map((m) => m.userId), botCount: b?.count ?? 0, botTable: b?.table ?? '',
        modes: room.mode === null ? ALL_MODES : [room.mode],
        testDie: testDice && (() => testDice.die(room.id)),
      });
      matches.set(room.id, referee);
      return referee;
    },
    get: (roomId) => matches.get(roomId) ?? null,
    // a start that did not go through: the table is as before it
    cancel(roomId) {
      matches.delete(roomId);
    },
    drop(roomId) {
      bots.delete(roomId);
      matches.delete(roomId);
    },
  };
}

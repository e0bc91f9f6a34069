// The turn clock of every person's seat, kept by the process that runs the
// match. The screens give a person `playerTime` (20 s) per decision (a roll,
// then a pawn to choose), standing still while the die rolls and a pawn walks,
// and only that person's own device passes the turn when it runs out. A device
// that never does (a stalled or cheating client) would hold everyone else; so
// the server follows the same clock with a margin and, once it has run out,
// passes the turn itself (`onTimeOut`), as that device's time-out would.
//
// The clock restarts at every action the referee accepts in the room, since
// each opens the next decision: a roll (the choice, after the die's 0.6 s), a
// move (the next roll after the walk, or the turn end 1 s after it), a pass
// (the next seat's roll). When bots play in between, the screens show their
// steps first (their pauses from the bot move table, the die, the walk, the
// turn end), so the person's clock starts that much later there; it is added.
// The margin (TURN_MARGIN_MS, 5 s by default) covers the die, a walk, the 1 s
// turn end and the network, so a device that plays on time is never overtaken.

// What the screens take for a bot's steps beyond the table's pauses, in seconds:
// the die's roll animation, a pawn's walk (up to 6 squares at 0.13 s, 0.25 s
// out of the yard, rounded up), and the turn end after the decision.
const BOT_ROLL_S = 0.6;
const BOT_WALK_S = 1;
const TURN_END_S = 1;

export function createTurnClocks({ turnTimeMs, marginMs, onTimeOut }) {
  const clocks = new Map();
  const stop = (roomId) => {
    const c = clocks.get(roomId);
    if (c) clearTimeout(c.timer);
    clocks.delete(roomId);
  };
  return {
    // After every accepted action of the room's match (and at its start).
    restart(roomId, referee) {
      stop(roomId);
      const turn = referee.turnOf();
      if (!turn) return;
      const b = referee.botSteps();
      const botsMs = 1000 * (b.pauses + b.rolls * BOT_ROLL_S + b.moves * BOT_WALK_S + b.passes * TURN_END_S);
      const ms = Math.ceil(botsMs) + turnTimeMs + marginMs;
      const c = { turn, timer: null, deadline: performance.now() + ms };
      c.timer = setTimeout(() => {
        if (clocks.get(roomId) !== c) return;
        clocks.delete(roomId);
        onTimeOut(roomId, turn);
      }, ms);
      c.timer.unref?.();
      clocks.set(roomId, c);
    },
    stop,
    // The seat whose clock runs in a room, for tests and logs.
    running: (roomId) => clocks.get(roomId)?.turn ?? null,
    // What the screens' clock of the decision now due has left (the margin
    // not counted, at most a whole turn), in ms; 0 while no person's runs.
    left(roomId) {
      const c = clocks.get(roomId);
      return c ? Math.max(0, Math.min(turnTimeMs, Math.round(c.deadline - performance.now() - marginMs))) : 0;
    },
  };
}

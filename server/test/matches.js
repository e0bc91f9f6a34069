import { MatchReferee } from '../src/referee.js';

// Whole matches played through the real server by scripted members, as their
// devices would play them: each member's turn actions are decided on a model
// of the match (the same rules, as every device has them) and sent as the
// client sends them; every event is awaited at the other members before the
// next is sent, since devices act only on what they have been told. Dice are
// asked for ("throwDice") and the server's value is played; a test server of
// this process (`t`) is told the value the script wants first, so a match
// plays the same every run (a server in another process draws its own).

// Die values for the member whose turn it is to race: a fixed stream, so a
// match plays the same every run. Everybody else rolls 1s and so never leaves
// the yard until its own race.
function raceDice(seed) {
  let x = seed;
  return () => {
    x = (x * 1103515245 + 12345) % 2147483648;
    return 1 + (Math.floor(x / 65536) % 6);
  };
}

// Bot move tables: "fast" bots race (a mix of every value), "stuck" bots roll
// only 1s and never leave the yard.
export const BOT_TABLES = {
  fast: (() => {
    const next = raceDice(7);
    const values = Array.from({ length: 100 }, next);
    return `${values.join(',')};${values.map(() => '2').join(',')}`;
  })(),
  stuck: '1;2',
};

// Asks the server for the member's die (roll `n` of the match's dice, forced
// to `value` when `t` is given) and waits until every member present has it;
// the value drawn.
export async function throwDie({ t = null, room, member, seat, n, value, present }) {
  if (t) t.forceDice(room, value);
  member.send('throwDice', { user_id: member.id, game_id: room, dice_number: String(n) });
  const die = new RegExp(`^([1-6]);${seat};${n}$`);
  let drawn = 0;
  for (const p of present) drawn = Number(die.exec((await p.inbox.wait('eventData_lisner', (e) => e.eventCode === '50' && die.test(e.data))).data)[1]);
  return drawn;
}

// Plays the room's match to its end. `members`: the players seated (helpers'
// player objects); `order`: indices into members in the order they race, or
// null for everyone racing at once; `leaves`: { member, atStep } departures,
// or { member, placed: true } for one right after the member's own finish;
// `mode` the game mode the devices play; `until(placed)`, when given, ends the
// play early once it holds for the finishing order so far. Returns each
// member's place in the model (0: none) and the model's finishing order
// (user ids, 'bot'). `from`: { state, rolls } to play on from a match's
// "matchResumed" (its state text and the dice drawn so far).
export async function playMatch({ t = null, room, members, botCount = 0, botTable = '', order, leaves = [], mode = 0, maxSteps = 20000, until = () => false, from = null }) {
  const model = new MatchReferee({ userIds: members.map((m) => m.id), botCount, botTable, modes: [mode], state: from?.state ?? null });
  const byId = new Map(members.map((m) => [m.id, m]));
  const present = new Set(members.map((m) => m.id));
  const dice = new Map(members.map((m, i) => [m.id, raceDice(101 + i)]));
  const placed = [];
  let rolls = from?.rolls ?? 0;
  const racing = (id) => order === null || id === order.map((i) => members[i].id).find((x) => present.has(x) && model.placeOf(x) === 0);

  const leave = async (m) => {
    m.send('leaveGame', { game_id: room, user_id: m.id });
    present.delete(m.id);
    model.leave(m.id);
    for (const id of present) await byId.get(id).inbox.wait('playerDisconnected', (e) => e.user_id === m.id);
  };
  const send = async (from, eventCode, data) => {
    const why = model.check(from.id, eventCode, data);
    if (why) throw new Error(`the model refused its own ${eventCode} "${data}": ${why}`);
    from.send('eventData', { eventCode, data, game_id: room });
    for (const id of present) {
      if (id !== from.id) await byId.get(id).inbox.wait('eventData_lisner', (e) => e.eventCode === eventCode && e.data === data);
    }
  };
  // finishers tell the others and report, as the match controller does
  const takePlacings = async () => {
    for (const p of model.takePlacings()) {
      placed.push(p.userId ?? 'bot');
      if (p.userId === null || !present.has(p.userId)) continue;
      const m = byId.get(p.userId);
      await send(m, '178', m.id);
      m.send('onGameWins', { game_id: room, user_id: m.id });
      if (leaves.some((l) => l.placed && members[l.member] === m)) await leave(m);
    }
  };

  await takePlacings();
  for (let step = 0; !model.decided() && !until(placed); step++) {
    if (step > maxSteps) throw new Error(`no end after ${maxSteps} steps`);
    for (const l of leaves.filter((x) => x.atStep === step)) {
      await leave(members[l.member]);
      await takePlacings();
    }
    if (model.decided()) break;
    const s = model.native.state();
    const m = byId.get(model.ids[s.seat]);
    if (s.phase === 'roll') {
      const value = await throwDie({ t, room, member: m, seat: s.seat, n: rolls++, value: racing(m.id) ? dice.get(m.id)() : 1, present: [...present].map((id) => byId.get(id)) });
      model.native.act(0, s.seat, value);
    } else if (s.phase === 'choose') {
      const pawn = [0, 1, 2, 3].find((p) => model.native.act(1, s.seat, p, s.roll) === null);
      // applied to the model by the probe above; sent as the device sends it
      m.send('eventData', { eventCode: '51', data: `${pawn};${s.seat};${s.roll}`, game_id: room });
      for (const id of present) {
        if (id !== m.id) await byId.get(id).inbox.wait('eventData_lisner', (e) => e.eventCode === '51' && e.data === `${pawn};${s.seat};${s.roll}`);
      }
    } else {
      await send(m, '172', String(s.seat));
    }
    await takePlacings();
  }
  return { placed, placeOf: (i) => model.placeOf(members[i].id) };
}

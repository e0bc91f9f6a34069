import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startTestServer } from './helpers.js';
import { playMatch, BOT_TABLES } from './matches.js';
import { seatOrder } from '../src/referee.js';

// Every case is a whole match relayed through the server and settled by the
// referee's places; each member's balance and counters are checked against
// what the result window shows for the table (bid 1000: two seats 2000 to the
// winner; four seats 3000 and 1000).
const BID = 1000;
const START = 100000;

describe('settlement by the referee\'s places and the screen\'s prizes', () => {
  let t;
  let n = 0;
  before(async () => { t = await startTestServer({ INITIAL_COINS: String(START), SOCKET_RATE: '100000' }); });
  after(() => t.close());

  // Seats `persons` members at a table of `seats`; the first is the owner,
  // who fills the rest with bots when there are any and starts the match.
  async function table(persons, seats, botTable) {
    const ps = [];
    for (let i = 0; i < persons; i++) ps.push(await t.player(`c${++n}@example.com`));
    // members in seat order (by player id), so a case names seats
    ps.sort((x, y) => (seatOrder([x.id, y.id], 0)[0] === x.id ? -1 : 1));
    for (const p of ps) {
      p.send('makeGame', { user_id: p.id, bid_amount: String(BID), game_type: String(seats) });
      await ps[0].inbox.wait(p === ps[0] ? 'gameCreated' : 'gameJoined', (r) => p === ps[0] || r.gameObject.players.some((x) => x.id === p.id));
    }
    const room = ps[0].inbox.all('gameCreated')[0].gameObject.roomId;
    const ev = (eventCode, data) => ps[0].send('eventData', { eventCode, data, game_id: room });
    // the server plays the bots from the case's table, whatever the owner sends
    if (botTable !== null && persons < seats) {
      t.forceBotTable(room, botTable);
      ev('173', '');
    }
    ev('174', '');
    for (const p of ps.slice(1)) await p.inbox.wait('eventData_lisner', (e) => e.eventCode === '174');
    return { ps, room };
  }

  // coins: each member's balance after the match; wins: [two-, four-player
  // wins] and earnings of each member.
  const cases = [
    { name: '2 seats, 2 people: the first to finish takes both bids', seats: 2, persons: 2, order: [1, 0],
      coins: [99000, 101000], earned: [0, 2000], wins: [[0, 0], [1, 0]], places: [2, 1] },
    { name: '2 seats, a person beats a bot: 2 × bid, the house staked the bot', seats: 2, persons: 1, bots: 'stuck', order: [0],
      coins: [101000], earned: [2000], wins: [[1, 0]], places: [1] },
    { name: '2 seats, a bot wins: the prize goes back to the house', seats: 2, persons: 1, bots: 'fast', order: [],
      coins: [99000], earned: [0], wins: [[0, 0]], places: [2] },
    { name: '4 seats, 4 people: 3 × bid and the bid to the first two', seats: 4, persons: 4, order: [2, 0, 3, 1],
      coins: [100000, 99000, 102000, 99000], earned: [1000, 0, 3000, 0], wins: [[0, 0], [0, 0], [0, 1], [0, 0]], places: [2, 4, 1, 3] },
    { name: '4 seats, a person and 3 bots that never leave the yard: 3 × bid', seats: 4, persons: 1, bots: 'stuck', order: [0],
      coins: [102000], earned: [3000], wins: [[0, 1]], places: [1] },
    { name: '4 seats, a person last behind 3 bots: nothing', seats: 4, persons: 1, bots: 'fast', order: [],
      coins: [99000], earned: [0], wins: [[0, 0]], places: [4] },
    { name: '4 seats, 2 people and 2 stuck bots: 3 × bid and the bid', seats: 4, persons: 2, bots: 'stuck', order: [1, 0],
      coins: [100000, 102000], earned: [1000, 3000], wins: [[0, 0], [0, 1]], places: [2, 1] },
    { name: '4 seats, 3 people and a stuck bot', seats: 4, persons: 3, bots: 'stuck', order: [0, 2, 1],
      coins: [102000, 99000, 100000], earned: [3000, 0, 1000], wins: [[0, 1], [0, 0], [0, 0]], places: [1, 3, 2] },
    { name: '2 seats, the opponent leaves: the one left is first, the leaver forfeits', seats: 2, persons: 2, order: [0, 1],
      leaves: [{ member: 1, atStep: 5 }], coins: [101000, 99000], earned: [2000, 0], wins: [[1, 0], [0, 0]], places: [1, 0] },
    { name: '4 people, two leave after the first finish: the last one left is second', seats: 4, persons: 4, order: [0, 1, 2, 3],
      leaves: [{ member: 1, atStep: 150 }, { member: 2, atStep: 150 }],
      coins: [102000, 99000, 99000, 100000], earned: [3000, 0, 0, 1000], wins: [[0, 1], [0, 0], [0, 0], [0, 0]], places: [1, 0, 0, 2] },
    { name: '4 people, three leave: the one left is first, no one reaches second', seats: 4, persons: 4, order: [0, 1, 2, 3],
      leaves: [1, 2, 3].map((member) => ({ member, atStep: 3 })),
      coins: [102000, 99000, 99000, 99000], earned: [3000, 0, 0, 0], wins: [[0, 1], [0, 0], [0, 0], [0, 0]], places: [1, 0, 0, 0] },
    { name: '4 people, the winner leaves at once after finishing: the prize stays', seats: 4, persons: 4, order: [3, 0, 1, 2],
      leaves: [{ member: 3, placed: true }],
      coins: [100000, 99000, 99000, 102000], earned: [1000, 0, 0, 3000], wins: [[0, 0], [0, 0], [0, 0], [0, 1]], places: [2, 3, 4, 1] },
    // everyone races; members listed in seat order
    { name: '2 seats in Master: the server works the mode out and pays the winner', seats: 2, persons: 2, order: null, mode: 1,
      coins: [99000, 101000], earned: [0, 2000], wins: [[0, 0], [1, 0]], places: [2, 1] },
    { name: '2 seats in Quick: the first pawn home finishes, and is paid', seats: 2, persons: 2, order: null, mode: 2,
      coins: [101000, 99000], earned: [2000, 0], wins: [[1, 0], [0, 0]], places: [1, 2] },
    { name: '4 seats, a person leaves a match with a bot: the bid is forfeit, the other person plays on', seats: 4, persons: 2, bots: 'stuck', order: [1, 0],
      leaves: [{ member: 0, atStep: 2 }], coins: [99000, 102000], earned: [0, 3000], wins: [[0, 0], [0, 1]], places: [0, 1] },
  ];

  for (const c of cases) {
    test(c.name, async () => {
      const botTable = c.bots ? BOT_TABLES[c.bots] : '';
      const { ps, room } = await table(c.persons, c.seats, botTable);
      const r = await playMatch({ t, room, members: ps, botCount: c.seats - c.persons, botTable, order: c.order, leaves: c.leaves, mode: c.mode });
      assert.deepEqual(ps.map((_, i) => r.placeOf(i)), c.places, `places ${r.placed.join(',')}`);
      const stayed = ps.filter((_, i) => !(c.leaves ?? []).some((l) => l.member === i));
      await stayed[0].inbox.wait('gameCompleted');
      const us = await Promise.all(ps.map((p) => t.profile(p)));
      assert.deepEqual(us.map((u) => u.coins), c.coins);
      assert.deepEqual(us.map((u) => u.total_earning), c.earned);
      assert.deepEqual(us.map((u) => [u.two_player_wins, u.four_player_wins]), c.wins);
      assert.deepEqual(us.map((u) => u.game_played), ps.map(() => 1));
    });
  }

  test('one person alone at the start gets the bid back: no prize, no win', async () => {
    const { ps: [a] } = await table(1, 2, null);
    await a.inbox.wait('gameCompleted');
    const u = await t.profile(a);
    assert.deepEqual([u.coins, u.total_earning, u.two_player_wins, u.four_player_wins, u.game_played], [START, 0, 0, 0, 1]);
  });
});

import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startTestServer } from './helpers.js';
import { playMatch } from './matches.js';
import { MatchReferee, seatOrder } from '../src/referee.js';

describe('the referee on the relay', () => {
  let t;
  let n = 0;
  before(async () => { t = await startTestServer({ INITIAL_COINS: '100000', SOCKET_RATE: '100000' }); });
  after(() => t.close());

  // A started two-seat match; `seat[i]` is the member in seat i (seats
  // ordered by player id, as every client orders them). `mode`: the table's
  // game mode, by its code; none by default.
  async function started(mode) {
    const [a, b] = [await t.player(`r${++n}@example.com`), await t.player(`r${++n}@example.com`)];
    const game_mode = mode === undefined ? {} : { game_mode: mode };
    // one after the other, so that a is the owner whose start counts
    a.send('makeGame', { user_id: a.id, bid_amount: '1000', game_type: '2', ...game_mode });
    const room = (await a.inbox.wait('gameCreated')).gameObject.roomId;
    b.send('makeGame', { user_id: b.id, bid_amount: '1000', game_type: '2', ...game_mode });
    await a.inbox.wait('gameJoined');
    a.send('eventData', { eventCode: '174', data: '', game_id: room });
    await b.inbox.wait('eventData_lisner', (e) => e.eventCode === '174');
    // the commitment to the match's dice seed, to both
    for (const p of [a, b]) await p.inbox.wait('eventData_lisner', (e) => e.eventCode === '180');
    const seat = seatOrder([a.id, b.id], 0).map((id) => (id === a.id ? a : b));
    return { a, b, room, seat };
  }

  test('an instant win (the start, then at once "onGameWins") pays nothing; places follow the referee, not the reports', async () => {
    const { a, b, room } = await started();
    a.send('onGameWins', { game_id: room, user_id: a.id });
    a.send('eventData', { eventCode: '178', data: a.id, game_id: room });
    b.send('onGameWins', { game_id: room, user_id: b.id });
    a.send('eventData', { eventCode: '175', data: 'barrier', game_id: room });
    await b.inbox.wait('eventData_lisner', (e) => e.data === 'barrier');
    assert.equal(b.inbox.all('eventData_lisner').filter((e) => e.eventCode === '178').length, 0);
    assert.deepEqual([(await t.profile(a)).coins, (await t.profile(b)).coins], [99000, 99000]);
    assert.ok(t.logs.some((l) => l.includes('finish report refused') && l.includes(`user=${a.id}`)));

    // b wins the match that is then played; a's early report changes nothing
    const r = await playMatch({ t, room, members: [a, b], order: [1, 0] });
    assert.deepEqual([r.placeOf(0), r.placeOf(1)], [2, 1]);
    await a.inbox.wait('gameCompleted');
    const [ua, ub] = [await t.profile(a), await t.profile(b)];
    assert.deepEqual([ua.coins, ua.total_earning, ua.two_player_wins], [99000, 0, 0]);
    assert.deepEqual([ub.coins, ub.total_earning, ub.two_player_wins], [101000, 2000, 1]);
  });

  test('actions out of turn or impossible are not relayed, and change nothing', async () => {
    const { room, seat: [s0, s1] } = await started();
    // [sender, code, content, why (a part of the logged reason); null: relayed].
    // 'dice' [value, roll number]: "throwDice" for that roll, drawn as that
    // value when accepted, and then told to both members as a "50" from the server.
    const steps = [
      [s1, 'dice', [6, 0], "it is not seat 1's turn"],
      [s0, '50', '6;0', 'die values come from the server'],
      [s0, '50', '6;0;0', 'die values come from the server'],
      [s0, 'dice', [6, 1], 'a request for roll 1, the next is roll 0'],
      [s0, 'dice', [6, 'x'], 'unreadable roll number'],
      [s0, '51', '0;0;6', 'no roll to move with'],
      [s0, '52', '0;0', 'no device removes a pawn'],
      [s0, '178', () => s0.id, 'has not finished'],
      [s0, '178', () => s1.id, 'a finish for another player'],
      [s0, 'dice', [6, 0], null],
      [s0, 'dice', [6, 0], 'a request for roll 0, the next is roll 1'],  // the same request again
      [s0, '51', '0;0;5', 'the move names a 5 but the roll was a 6'],
      [s1, '51', '0;0;6', 'a move for seat 0 from seat 1'],
      [s0, '51', '0;0;6', null],
      [s0, 'dice', [3, 1], null],
      [s0, '51', '1;0;3', 'pawn 1 cannot move with a 3'],
      [s0, '51', '0;0;3', null],
      [s0, 'dice', [6, 2], 'the turn is over: no roll is due'],
      [s1, '172', '1', "it is not seat 1's turn"],
      [s0, '172', '0', null],
      [s0, 'dice', [6, 2], "it is not seat 0's turn"],
      [s1, 'dice', [4, 2], null],
      [s0, '173', '1;2', 'bots only from the owner before the start'],
      [s1, '173', '1;2', 'bots only from the owner before the start'],
    ];
    let k = 0;
    for (const [from, code, content, why] of steps) {
      const data = typeof content === 'function' ? content() : content;
      const peer = from === s0 ? s1 : s0;
      const before = [from, peer].map((p) => p.inbox.all('eventData_lisner').length);
      const seatOf = from === s0 ? 0 : 1;
      if (code === 'dice') {
        if (why === null) t.forceDice(room, data[0]);
        from.send('throwDice', { user_id: from.id, game_id: room, dice_number: String(data[1]) });
      } else {
        from.send('eventData', { eventCode: code, data, game_id: room });
      }
      from.send('eventData', { eventCode: '175', data: `barrier ${++k}`, game_id: room });
      await peer.inbox.wait('eventData_lisner', (e) => e.data === `barrier ${k}`);
      const got = peer.inbox.all('eventData_lisner').slice(before[1], -1);
      const label = `${code} "${data}" from seat ${seatOf}`;
      if (why === null && code === 'dice') {
        const die = { eventCode: '50', data: `${data[0]};${seatOf};${data[1]}` };
        assert.deepEqual(got, [die], `${label}: the server's die to the other member`);
        await from.inbox.wait('eventData_lisner', (e) => e.eventCode === '50' && e.data === die.data);
        assert.deepEqual(from.inbox.all('eventData_lisner').slice(before[0]).filter((e) => e.eventCode === '50'), [die], `${label}: and to the sender`);
      } else if (why === null) {
        assert.deepEqual(got, [{ eventCode: code, data }], `${label} is relayed`);
      } else {
        assert.deepEqual(got, [], `${label} is not relayed`);
        const refusal = code === 'dice' ? 'dice request refused' : 'event refused';
        assert.ok(t.logs.some((l) => l.includes(refusal) && l.includes(`room=${room}`) && l.includes(`user=${from.id}`) && l.includes(why)),
          `${label} is logged as refused: ${why}`);
      }
    }
  });

  test('the table\'s mode is the one refereed: a Quick finish counts at a Quick table, not at a Classic one', async () => {
    // the modes the referee follows, as its refusals log them
    for (const [mode, modes] of [['0', '0'], ['1', '1'], ['2', '2'], [undefined, '0,1,2']]) {
      const { room, seat: [, s1] } = await started(mode);
      s1.send('eventData', { eventCode: '50', data: '6;1', game_id: room });
      const until = Date.now() + 3000;
      const refused = () => t.logs.find((l) => l.includes('event refused') && l.includes(`room=${room}`));
      while (!refused() && Date.now() < until) await new Promise((r) => setTimeout(r, 10));
      assert.match(refused() ?? '', new RegExp(` modes=${modes}( |$)`), `table mode ${mode}`);
    }
    const quick = await started('2');
    const r = await playMatch({ t, room: quick.room, members: quick.seat, order: null, mode: 2 });
    assert.deepEqual([r.placeOf(0), r.placeOf(1)], [1, 2]);
    await quick.a.inbox.wait('gameCompleted');
    assert.deepEqual(await Promise.all(quick.seat.map(async (p) => (await t.profile(p)).coins)), [101000, 99000]);
    // the same match at a Classic table: the first pawn home is no finish
    const classic = await started('0');
    await assert.rejects(playMatch({ t, room: classic.room, members: classic.seat, order: null, mode: 2 }));
    assert.ok(t.logs.some((l) => l.includes('event refused') && l.includes(`room=${classic.room}`) && l.includes('code=178') && / modes=0( |$)/.test(l)));
    assert.deepEqual(await Promise.all(classic.seat.map(async (p) => (await t.profile(p)).coins)), [99000, 99000], 'nobody paid');
  });

  // Sends each [seat, code, content] and tells whether it was relayed (seen by
  // the other members before a chat barrier from the sender). A "50" is the
  // sender's "throwDice" for the next roll, drawn as the value it names.
  async function relayed(room, seat, steps) {
    const out = [];
    let k = 0;
    let rolls = 0;
    for (const [from, code, data] of steps) {
      const peers = seat.filter((_, i) => i !== from);
      const before = peers.map((p) => p.inbox.all('eventData_lisner').length);
      if (code === '50') {
        t.forceDice(room, Number(data.split(';')[0]));
        seat[from].send('throwDice', { user_id: seat[from].id, game_id: room, dice_number: String(rolls) });
      } else {
        seat[from].send('eventData', { eventCode: code, data, game_id: room });
      }
      seat[from].send('eventData', { eventCode: '175', data: `barrier ${room} ${++k}`, game_id: room });
      for (const p of peers) await p.inbox.wait('eventData_lisner', (e) => e.data === `barrier ${room} ${k}`);
      const ok = peers.every((p, i) => p.inbox.all('eventData_lisner').length === before[i] + 2);
      if (ok && code === '50') rolls++;
      out.push(ok);
    }
    return out;
  }

  test('three seats sit on yards 0, 1 and 2 of the ring: the third seat\'s 27th square is the first seat\'s 1st', async () => {
    const ps = [await t.player(`r${++n}@example.com`), await t.player(`r${++n}@example.com`), await t.player(`r${++n}@example.com`)];
    ps[0].send('privateRoom', { user_id: ps[0].id, bid_amount: '500', game_mode: '0' });
    const room = (await ps[0].inbox.wait('gameCreated')).gameObject.roomId;
    for (const p of ps.slice(1)) p.send('joinRoom', { user_id: p.id, game_id: room });
    await ps[0].inbox.wait('gameJoined', (r) => r.gameObject.players.length === 3);
    ps[0].send('eventData', { eventCode: '171', data: '', game_id: room });
    for (const p of ps.slice(1)) await p.inbox.wait('eventData_lisner', (e) => e.eventCode === '171');
    const seat = seatOrder(ps.map((p) => p.id), 0).map((id) => ps.find((p) => p.id === id));
    const others = [[0, '172', '0'], [1, '172', '1']];
    const walk = (v) => [[2, '50', `${v};2`], [2, '51', `0;2;${v}`], [2, '172', '2'], ...others];
    const steps = [
      // seat 0's pawn to square 1 of the shared track (path index 1)
      [0, '50', '6;0'], [0, '51', '0;0;6'], [0, '50', '1;0'], [0, '51', '0;0;1'], [0, '172', '0'], [1, '172', '1'],
      // seat 2's pawn out (path index 0) and on by 5, 5, 5, 5, 5, 2 to index 27: yard 2 starts 26 squares on,
      // so it lands on square 1 and captures there (and rolls again); from yard 3 it would stand on square 14
      [2, '50', '6;2'], [2, '51', '0;2;6'], [2, '50', '5;2'], [2, '51', '0;2;5'], [2, '172', '2'], ...others,
      ...walk(5), ...walk(5), ...walk(5), ...walk(5),
      [2, '50', '2;2'], [2, '51', '0;2;2'], [2, '50', '3;2'], [2, '172', '2'],
      // seat 0's pawn is back in the yard: a 1 moves nothing
      [0, '50', '1;0'], [0, '51', '0;0;1'], [0, '172', '0'],
    ];
    const got = await relayed(room, seat, steps);
    const refusedAt = got.flatMap((ok, i) => (ok ? [] : [i]));
    assert.deepEqual(refusedAt.map((i) => steps[i]), [[0, '51', '0;0;1']], 'only the move of the captured pawn is refused');
    assert.equal(refusedAt[0], steps.length - 2);
  });

  test('board hashes ("179") are relayed and compared with the referee\'s: a difference is logged with both hashes and turns', async () => {
    const { room, seat, seat: [s0, s1] } = await started('0');
    const model = new MatchReferee({ userIds: [s0.id, s1.id], modes: [0] });
    const play = [[0, '50', '6;0'], [0, '51', '0;0;6'], [0, '50', '2;0'], [0, '51', '0;0;2']];
    for (const [from, code, data] of play) {
      if (code === '50') assert.equal(model.native.act(0, from, Number(data.split(';')[0])), null);
      else assert.equal(model.check(seat[from].id, code, data), null);
    }
    const [{ turn, hash }] = model.native.boards();
    const wrong = hash.replace(/^./, (c) => (c === '0' ? '1' : '0'));
    const reports = [`${turn};0;${hash}`, `${turn};0;${wrong}`, `${turn + 1};0;${hash}`, 'junk'];
    const got = await relayed(room, seat, [...play, ...reports.map((r) => [0, '179', r]), [0, '172', '0'], [1, '50', '3;1']]);
    assert.deepEqual(got, got.map(() => true), 'everything relayed, the turn goes on');
    const warns = t.logs.filter((l) => l.includes(' warn ') && l.includes(`room=${room}`));
    assert.equal(warns.length, 3, warns.join('\n'));
    assert.match(warns[0], new RegExp(`board hashes differ .*turn=${turn} hash=${wrong} refereeTurn=${turn} refereeHash=${hash}`));
    assert.match(warns[1], new RegExp(`board hash for another turn .*turn=${turn + 1} hash=${hash} refereeTurn=${turn} refereeHash=${hash}`));
    assert.match(warns[2], /unreadable board hash .*data=junk/);
  });

  test('the owner\'s "173" content is ignored: every member, the owner too, gets the table the server drew, and the referee plays it', async () => {
    const [a, b] = [await t.player(`r${++n}@example.com`), await t.player(`r${++n}@example.com`)];
    a.send('makeGame', { user_id: a.id, bid_amount: '1000', game_type: '4', game_mode: '2' });
    const room = (await a.inbox.wait('gameCreated')).gameObject.roomId;
    b.send('makeGame', { user_id: b.id, bid_amount: '1000', game_type: '4', game_mode: '2' });
    await a.inbox.wait('gameJoined');
    // bots that always roll 1s would never leave their yard
    const cheat = `${Array(100).fill(1).join(',')};${Array(100).fill(2).join(',')}`;
    a.send('eventData', { eventCode: '173', data: cheat, game_id: room });
    const [ta, tb] = [await a.inbox.wait('eventData_lisner', (e) => e.eventCode === '173'), await b.inbox.wait('eventData_lisner', (e) => e.eventCode === '173')];
    assert.equal(ta.data, tb.data, 'one table for every member');
    assert.notEqual(ta.data, cheat);
    const [values, pauses] = ta.data.split(';').map((f) => f.split(','));
    assert.equal(values.length, 100);
    assert.equal(pauses.length, 100);
    assert.ok(values.every((v) => /^[1-6]$/.test(v)), values.join());
    assert.ok(pauses.every((p) => /^2(\.[0-9]{1,6})?$/.test(p) && Number(p) >= 2 && Number(p) <= 2.5), pauses.join());
    a.send('eventData', { eventCode: '174', data: '', game_id: room });
    await b.inbox.wait('eventData_lisner', (e) => e.eventCode === '174');
    const seat = seatOrder([a.id, b.id], 0).map((id) => (id === a.id ? a : b));
    // every person action the model takes from that table, the server's referee takes too
    const r = await playMatch({ t, room, members: seat, botCount: 2, botTable: ta.data, order: null, mode: 2 });
    assert.equal(r.placed.length >= 2, true);
    await a.inbox.wait('gameCompleted');
  });

  test('turn actions before the start are not relayed', async () => {
    const [a, b] = [await t.player(`r${++n}@example.com`), await t.player(`r${++n}@example.com`)];
    a.send('privateRoom', { user_id: a.id, bid_amount: '500' });
    const room = (await a.inbox.wait('gameCreated')).gameObject.roomId;
    b.send('joinRoom', { user_id: b.id, game_id: room });
    await a.inbox.wait('gameJoined');
    for (const [code, data] of [['50', '6;0'], ['172', '0'], ['178', a.id]]) a.send('eventData', { eventCode: code, data, game_id: room });
    a.send('throwDice', { user_id: a.id, game_id: room, dice_number: '0' });
    a.send('eventData', { eventCode: '175', data: 'barrier', game_id: room });
    await b.inbox.wait('eventData_lisner', (e) => e.data === 'barrier');
    assert.deepEqual(b.inbox.all('eventData_lisner').map((e) => e.eventCode), ['175']);
  });
});

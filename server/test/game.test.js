import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startTestServer } from './helpers.js';
import { parsePayload } from '../src/validate.js';
import { CODE_ALPHABET } from '../src/rooms.js';

const ids = (roomData) => roomData.gameObject.players.map((p) => p.id);

describe('game server rooms and relay', () => {
  let t;
  let n = 0;
  const player = (nick) => t.player(`p${++n}@example.com`, nick ?? `P${n}`);
  // a lost connection is a departure at once here (the grace has tests of its own)
  before(async () => { t = await startTestServer({ RECONNECT_GRACE: '0' }); });
  after(() => t.close());

  const makeGame = (p, bid, type, mode) => p.send('makeGame', { user_id: p.id, bid_amount: String(bid), game_type: String(type), ...(mode === undefined ? {} : { game_mode: mode }) });

  test('a two-seat table: creator gets gameCreated, the joiner completes it, a third opens a new room', async () => {
    const [a, b, c] = [await player('Anna'), await player('Ben'), await player()];
    makeGame(a, 500, 2);
    const created = await a.inbox.wait('gameCreated');
    assert.deepEqual(ids(created), [a.id]);
    const roomId = created.gameObject.roomId;
    assert.equal(typeof roomId, 'string');

    makeGame(b, 500, 2);
    for (const p of [a, b]) {
      const joined = await p.inbox.wait('gameJoined');
      const g = joined.gameObject;
      assert.equal(g.roomId, roomId);
      assert.deepEqual(ids(joined), [a.id, b.id], 'owner first, every member listed');
      assert.equal(g.bid_amount, '500');
      assert.equal(g.gameStarted, false);
      assert.deepEqual(g.allUsers, [a.id, b.id]);
      const detail = g.players[1].player_detail[0];
      assert.equal(detail.nick_name, 'Ben');
      assert.equal(detail.avatar, '0');
      assert.equal(typeof detail.id, 'number');
      assert.equal(typeof detail.coins, 'number');
      assert.equal(detail.email, '', 'strangers see no e-mail');
    }
    assert.equal(b.inbox.all('gameCreated').length, 0);

    makeGame(c, 500, 2);
    const other = await c.inbox.wait('gameCreated');
    assert.notEqual(other.gameObject.roomId, roomId, 'a full room takes no one else');
  });

  test('tables are formed only from the same bid and seat count', async () => {
    const [a, b, c, d] = [await player(), await player(), await player(), await player()];
    makeGame(a, 2000, 2);
    makeGame(b, 10000, 2);
    makeGame(c, 2000, 4);
    for (const p of [a, b, c]) await p.inbox.wait('gameCreated');
    makeGame(d, 2000, 4);
    const joined = await d.inbox.wait('gameJoined');
    assert.deepEqual(ids(joined), [c.id, d.id]);
    assert.equal(a.inbox.all('gameJoined').length + b.inbox.all('gameJoined').length, 0);
  });

  test('a four-seat table tells every member of each join and stops at four', async () => {
    const ps = [await player(), await player(), await player(), await player(), await player()];
    makeGame(ps[0], 9300, 4);
    await ps[0].inbox.wait('gameCreated');
    for (let k = 1; k < 4; k++) {
      makeGame(ps[k], 9300, 4);
      for (let j = 0; j <= k; j++) {
        const joined = await ps[j].inbox.wait('gameJoined', (r) => r.gameObject.players.length === k + 1);
        assert.deepEqual(ids(joined), ps.slice(0, k + 1).map((p) => p.id));
      }
    }
    makeGame(ps[4], 9300, 4);
    await ps[4].inbox.wait('gameCreated');
  });

  test('a seat freed at a waiting table is offered again; a started table takes no one', async () => {
    const [a, b, c, d] = [await player(), await player(), await player(), await player()];
    makeGame(a, 700, 2);
    await a.inbox.wait('gameCreated');
    makeGame(b, 700, 2);
    const room = (await a.inbox.wait('gameJoined')).gameObject.roomId;
    b.send('leaveGame', { game_id: room, user_id: b.id });
    await a.inbox.wait('playerDisconnected', (e) => e.user_id === b.id);
    makeGame(c, 700, 2);
    const joined = await c.inbox.wait('gameJoined');
    assert.equal(joined.gameObject.roomId, room);
    assert.deepEqual(ids(joined), [a.id, c.id]);

    a.send('eventData', { eventCode: '174', data: '', game_id: room });
    await c.inbox.wait('eventData_lisner', (e) => e.eventCode === '174');
    c.send('leaveGame', { game_id: room, user_id: c.id });
    await a.inbox.wait('playerDisconnected', (e) => e.user_id === c.id);
    makeGame(d, 700, 2);
    assert.notEqual((await d.inbox.wait('gameCreated')).gameObject.roomId, room);
  });

  test('private rooms: a typeable code, joining by it, and refusals for unknown, full and started rooms', async () => {
    const [owner, f1, f2, f3, late] = [await player(), await player(), await player(), await player(), await player()];
    owner.send('privateRoom', { user_id: owner.id, bid_amount: '2000' });
    const created = await owner.inbox.wait('gameCreated');
    const code = created.gameObject.roomId;
    assert.ok(code.length >= 8);
    assert.ok([...code].every((ch) => CODE_ALPHABET.includes(ch)), code);
    assert.ok(!/[01OIL]/.test(CODE_ALPHABET));

    late.send('joinRoom', { user_id: late.id, game_id: 'ZZZZ9999' });
    assert.deepEqual(await late.inbox.wait('errorRaised'), { tag: 'no_game_found' });

    f1.send('joinRoom', { user_id: f1.id, game_id: code.toLowerCase() });
    for (const p of [owner, f1]) assert.deepEqual(ids(await p.inbox.wait('gameJoined')), [owner.id, f1.id]);
    f2.send('joinRoom', { user_id: f2.id, game_id: code });
    f3.send('joinRoom', { user_id: f3.id, game_id: code });
    await owner.inbox.wait('gameJoined', (r) => r.gameObject.players.length === 4);
    late.send('joinRoom', { user_id: late.id, game_id: code });
    assert.deepEqual(await late.inbox.wait('errorRaised'), { tag: 'no_game_found' }, 'full');

    // a started private room takes no one, even after a seat frees up
    owner.send('StartPrivateGame', { user_id: owner.id, game_id: code });
    f3.send('leaveGame', { game_id: code, user_id: f3.id });
    await owner.inbox.wait('playerDisconnected');
    late.send('joinRoom', { user_id: late.id, game_id: code });
    assert.deepEqual(await late.inbox.wait('errorRaised'), { tag: 'no_game_found' }, 'started');

    // a random table's id is no room code
    const r = await player();
    makeGame(r, 500, 4);
    const table = (await r.inbox.wait('gameCreated')).gameObject.roomId;
    late.send('joinRoom', { user_id: late.id, game_id: table });
    assert.deepEqual(await late.inbox.wait('errorRaised'), { tag: 'no_game_found' });
  });

  test('events reach the other members of the sender\'s room only', async () => {
    const [a, b, c, x, y] = [await player(), await player(), await player(), await player(), await player()];
    a.send('privateRoom', { user_id: a.id, bid_amount: '500' });
    const code = (await a.inbox.wait('gameCreated')).gameObject.roomId;
    b.send('joinRoom', { user_id: b.id, game_id: code });
    c.send('joinRoom', { user_id: c.id, game_id: code });
    await a.inbox.wait('gameJoined', (r) => r.gameObject.players.length === 3);
    x.send('privateRoom', { user_id: x.id, bid_amount: '500' });
    const other = (await x.inbox.wait('gameCreated')).gameObject.roomId;
    y.send('joinRoom', { user_id: y.id, game_id: other });
    await x.inbox.wait('gameJoined', (r) => r.gameObject.players.length === 2);

    // turn actions before a start are refused (the referee's cases are in referee.test.js)
    const events = [['175', ';D;Ann'], ['176', '3;Ann'], ['177', '']];
    for (const [eventCode, data] of events) a.send('eventData', { eventCode, data, game_id: code });
    // an outsider naming this room is not relayed
    x.send('eventData', { eventCode: '175', data: 'from outside', game_id: code });
    for (const p of [b, c]) {
      for (const [eventCode, data] of events) {
        assert.deepEqual(await p.inbox.wait('eventData_lisner', (e) => e.eventCode === eventCode), { eventCode, data });
      }
    }
    // the owner's bots: the server's own table, to every member, the owner too
    a.send('eventData', { eventCode: '173', data: '4,1,6;2.1,2.25,2', game_id: code });
    const tables = await Promise.all([a, b, c].map((p) => p.inbox.wait('eventData_lisner', (e) => e.eventCode === '173')));
    assert.ok(tables.every((e) => e.data === tables[0].data && e.data !== '4,1,6;2.1,2.25,2'), JSON.stringify(tables));
    // an empty content travels as empty
    a.send('eventData', { eventCode: '174', data: null, game_id: code });
    assert.deepEqual(await b.inbox.wait('eventData_lisner', (e) => e.eventCode === '174'), { eventCode: '174', data: '' });

    // barriers: whatever leaked would have come before these
    b.send('eventData', { eventCode: '175', data: 'barrier', game_id: code });
    await a.inbox.wait('eventData_lisner', (e) => e.data === 'barrier');
    y.send('eventData', { eventCode: '175', data: 'barrier2', game_id: other });
    await x.inbox.wait('eventData_lisner', (e) => e.data === 'barrier2');
    // what the server itself sends everybody aside: its bot table and the commitment to its dice seed
    const fromServer = new Set(['173', '180']);
    assert.ok(a.inbox.all('eventData_lisner').every((e) => e.data === 'barrier' || fromServer.has(e.eventCode)), 'never back to the sender');
    assert.ok(x.inbox.all('eventData_lisner').every((e) => e.data === 'barrier2'), 'never into another room');
    assert.ok(y.inbox.all('eventData_lisner').length === 0);
    assert.ok(![b, c].some((p) => p.inbox.all('eventData_lisner').some((e) => e.data === 'from outside')));
  });

  test('departures: one notice each, privateRoomLeave in a private lobby, empty rooms removed', async () => {
    // private lobby: leave, then drop
    const [o, m1, m2] = [await player(), await player(), await player()];
    o.send('privateRoom', { user_id: o.id, bid_amount: '500' });
    const code = (await o.inbox.wait('gameCreated')).gameObject.roomId;
    m1.send('joinRoom', { user_id: m1.id, game_id: code });
    m2.send('joinRoom', { user_id: m2.id, game_id: code });
    await o.inbox.wait('gameJoined', (r) => r.gameObject.players.length === 3);
    m1.send('leaveGame', { game_id: code, user_id: m1.id });
    m1.socket.disconnect();
    assert.deepEqual(await o.inbox.wait('privateRoomLeave'), { user_id: m1.id });
    assert.deepEqual(await m2.inbox.wait('privateRoomLeave'), { user_id: m1.id });
    m2.socket.disconnect();
    assert.deepEqual(await o.inbox.wait('privateRoomLeave'), { user_id: m2.id });
    // the owner leaves last: the room is gone
    o.send('leaveGame', { game_id: code, user_id: o.id });
    const probe = await player();
    probe.send('joinRoom', { user_id: probe.id, game_id: code });
    assert.deepEqual(await probe.inbox.wait('errorRaised'), { tag: 'no_game_found' });
    assert.equal(o.inbox.all('playerDisconnected').length, 0, 'no second notice in the lobby');

    // random table in a match: leave + disconnect is one departure; a drop is one too
    const [a, b, c, d] = [await player(), await player(), await player(), await player()];
    for (const p of [a, b, c, d]) makeGame(p, 8700, 4);
    await a.inbox.wait('gameJoined', (r) => r.gameObject.players.length === 4);
    const room = (await d.inbox.wait('gameJoined')).gameObject.roomId;
    a.send('eventData', { eventCode: '174', data: '', game_id: room });
    await b.inbox.wait('eventData_lisner');
    b.send('leaveGame', { game_id: room, user_id: b.id });
    b.socket.disconnect();
    c.socket.disconnect();
    for (const p of [a, d]) {
      await p.inbox.wait('playerDisconnected', (e) => e.user_id === b.id);
      await p.inbox.wait('playerDisconnected', (e) => e.user_id === c.id);
    }
    d.send('eventData', { eventCode: '175', data: 'barrier', game_id: room });
    await a.inbox.wait('eventData_lisner', (e) => e.data === 'barrier');
    assert.equal(a.inbox.all('playerDisconnected').length, 2);
    assert.equal(a.inbox.all('privateRoomLeave').length, 0);
  });

  test('the game mode is part of a table: equal modes only, told in the room, a joiner by code gets the room\'s', async () => {
    const [q1, c1, n1, q2, c2, n2] = [await player(), await player(), await player(), await player(), await player(), await player()];
    const mode = (r) => r.gameObject.game_mode;
    makeGame(q1, 800, 2, '2');
    makeGame(c1, 800, 2, '0');
    makeGame(n1, 800, 2);
    const [cq, cc, cn] = [await q1.inbox.wait('gameCreated'), await c1.inbox.wait('gameCreated'), await n1.inbox.wait('gameCreated')];
    assert.deepEqual([mode(cq), mode(cc)], ['2', '0']);
    assert.ok(!('game_mode' in cn.gameObject), 'a table without a mode says none');
    makeGame(q2, 800, 2, '2');
    makeGame(c2, 800, 2, '0');
    makeGame(n2, 800, 2);
    for (const [owner, joiner, want] of [[q1, q2, '2'], [c1, c2, '0'], [n1, n2, undefined]]) {
      for (const p of [owner, joiner]) {
        const joined = await p.inbox.wait('gameJoined');
        assert.deepEqual(ids(joined), [owner.id, joiner.id]);
        assert.equal(mode(joined), want);
      }
    }
    // a private room keeps its owner's mode; the joiner sends none
    const [o, f] = [await player(), await player()];
    o.send('privateRoom', { user_id: o.id, bid_amount: '500', game_mode: '1' });
    const created = await o.inbox.wait('gameCreated');
    assert.equal(mode(created), '1');
    f.send('joinRoom', { user_id: f.id, game_id: created.gameObject.roomId });
    for (const p of [o, f]) assert.equal(mode(await p.inbox.wait('gameJoined')), '1');
  });

  test('a private lobby whose owner leaves closes: every member hears it and is out of the room', async () => {
    // [how the owner goes]
    const ways = [
      ['leaveGame', (o, code) => o.send('leaveGame', { game_id: code, user_id: o.id })],
      ['drop', (o) => o.socket.disconnect()],
      ['a new table', (o) => makeGame(o, 500, 4)],
    ];
    for (const [how, go] of ways) {
      const [o, m1, m2, probe] = [await player(), await player(), await player(), await player()];
      o.send('privateRoom', { user_id: o.id, bid_amount: '500' });
      const code = (await o.inbox.wait('gameCreated')).gameObject.roomId;
      for (const m of [m1, m2]) m.send('joinRoom', { user_id: m.id, game_id: code });
      await o.inbox.wait('gameJoined', (r) => r.gameObject.players.length === 3);
      await m1.inbox.wait('gameJoined', (r) => r.gameObject.players.length === 3);
      go(o, code);
      for (const m of [m1, m2]) {
        assert.deepEqual(await m.inbox.wait('privateRoomLeave'), { user_id: o.id }, how);
        assert.deepEqual(await m.inbox.wait('errorRaised'), { tag: 'room_closed' }, how);
        const names = m.inbox.events.map((e) => e.name);
        assert.ok(names.indexOf('privateRoomLeave') < names.indexOf('errorRaised'), `${how}: the departure first`);
      }
      probe.send('joinRoom', { user_id: probe.id, game_id: code });
      assert.deepEqual(await probe.inbox.wait('errorRaised'), { tag: 'no_game_found' }, `${how}: the room is gone`);
      // the members are out: their events reach nobody, and they may sit anywhere at once
      m1.send('eventData', { eventCode: '175', data: 'into a closed room', game_id: code });
      m2.send('privateRoom', { user_id: m2.id, bid_amount: '500' });
      const again = await m2.inbox.wait('gameCreated');
      m1.send('joinRoom', { user_id: m1.id, game_id: again.gameObject.roomId });
      assert.deepEqual(ids(await m2.inbox.wait('gameJoined', (r) => r.gameObject.roomId === again.gameObject.roomId)), [m2.id, m1.id]);
      assert.equal(m2.inbox.all('eventData_lisner').length, 0, how);
      assert.equal(m1.inbox.all('playerDisconnected').length + m2.inbox.all('playerDisconnected').length, 0, how);
      if (how !== 'drop') assert.equal(o.inbox.all('errorRaised').length, 0, `${how}: not told to the owner`);
    }
    assert.ok(t.logs.some((l) => l.includes('private room closed: the owner left')));

    // once started, the owner's leave is a departure like any other
    const [o, m] = [await player(), await player()];
    o.send('privateRoom', { user_id: o.id, bid_amount: '500' });
    const code = (await o.inbox.wait('gameCreated')).gameObject.roomId;
    m.send('joinRoom', { user_id: m.id, game_id: code });
    await o.inbox.wait('gameJoined');
    o.send('StartPrivateGame', { user_id: o.id, game_id: code });
    o.send('leaveGame', { game_id: code, user_id: o.id });
    assert.deepEqual(await m.inbox.wait('playerDisconnected'), { user_id: o.id });
    assert.equal(m.inbox.all('errorRaised').length + m.inbox.all('privateRoomLeave').length, 0);
  });

  test('a second connection of an account playing a match gets no table and leaves the match alone', async () => {
    const [a, b] = [await player(), await player()];
    makeGame(a, 600, 2, '0');
    const room = (await a.inbox.wait('gameCreated')).gameObject.roomId;
    makeGame(b, 600, 2, '0');
    await a.inbox.wait('gameJoined');
    a.send('eventData', { eventCode: '174', data: '', game_id: room });
    await b.inbox.wait('eventData_lisner', (e) => e.eventCode === '174');
    const [o, f] = [await player(), await player()];
    o.send('privateRoom', { user_id: o.id, bid_amount: '500' });
    const code = (await o.inbox.wait('gameCreated')).gameObject.roomId;

    const second = await t.connect(a.token);
    for (const [event, payload] of [
      ['makeGame', { user_id: a.id, bid_amount: '600', game_type: '2', game_mode: '0' }],
      ['privateRoom', { user_id: a.id, bid_amount: '500' }],
      ['joinRoom', { user_id: a.id, game_id: code }],
      ['joinRoom', { user_id: a.id, game_id: room }],
    ]) {
      second.send(event, payload);
      assert.deepEqual(await second.inbox.wait('errorRaised'), { tag: 'already_playing' }, event);
    }
    assert.equal(second.inbox.all('gameCreated').length + second.inbox.all('gameJoined').length, 0);
    // the first connection still plays the seat, and nobody heard a departure
    a.send('eventData', { eventCode: '175', data: 'still here', game_id: room });
    await b.inbox.wait('eventData_lisner', (e) => e.data === 'still here');
    f.send('joinRoom', { user_id: f.id, game_id: code });
    assert.deepEqual(ids(await o.inbox.wait('gameJoined')), [o.id, f.id], 'the private room got no one else');
    assert.equal(b.inbox.all('playerDisconnected').length, 0);
    assert.ok(t.logs.some((l) => l.includes('table refused: the account plays a match on another connection') && l.includes(`user=${a.id}`)));
    // once the first one has left the match, the second one is seated
    a.send('leaveGame', { game_id: room, user_id: a.id });
    await b.inbox.wait('playerDisconnected', (e) => e.user_id === a.id);
    second.send('makeGame', { user_id: a.id, bid_amount: '600', game_type: '2' });
    assert.deepEqual(ids(await second.inbox.wait('gameCreated')), [a.id]);
  });

  test('a member who leaves a random lobby is announced once and frees the seat', async () => {
    const [a, b, c, d] = [await player(), await player(), await player(), await player()];
    makeGame(a, 1300, 4, '1');
    const room = (await a.inbox.wait('gameCreated')).gameObject.roomId;
    for (const p of [b, c]) {
      makeGame(p, 1300, 4, '1');
      await p.inbox.wait('gameJoined');
    }
    b.send('leaveGame', { game_id: room, user_id: b.id });
    b.send('leaveGame', { game_id: room, user_id: b.id });
    b.socket.disconnect();
    for (const p of [a, c]) assert.deepEqual(await p.inbox.wait('playerDisconnected'), { user_id: b.id });
    makeGame(d, 1300, 4, '1');
    for (const p of [a, c, d]) assert.deepEqual(ids(await p.inbox.wait('gameJoined', (r) => ids(r).includes(d.id))), [a.id, c.id, d.id]);
    c.send('eventData', { eventCode: '175', data: 'barrier', game_id: room });
    await a.inbox.wait('eventData_lisner', (e) => e.data === 'barrier');
    for (const p of [a, c]) {
      assert.equal(p.inbox.all('playerDisconnected').length, 1);
      assert.equal(p.inbox.all('privateRoomLeave').length, 0);
    }
  });

  test('a request sent just before a drop is handled, and its seat is freed by the drop', async () => {
    const [o, a] = [await player(), await player()];
    o.send('privateRoom', { user_id: o.id, bid_amount: '500' });
    const code = (await o.inbox.wait('gameCreated')).gameObject.roomId;
    a.send('joinRoom', { user_id: a.id, game_id: code });
    a.socket.disconnect();
    assert.deepEqual(ids(await o.inbox.wait('gameJoined')), [o.id, a.id]);
    assert.deepEqual(await o.inbox.wait('privateRoomLeave'), { user_id: a.id });
  });

  test('connections: a bad or missing token and a user id that is not the token\'s get noUserFound', async () => {
    const good = await t.signUp('auth@example.com', 'Auth');
    for (const token of [undefined, 'not-a-token', '']) {
      const p = await t.connect(token);
      p.send('afterConnect', { user_id: String(good.user.id) });
      await p.inbox.wait('noUserFound');
      p.send('makeGame', { user_id: String(good.user.id), bid_amount: '500', game_type: '2' });
      await p.inbox.wait('noUserFound');
      assert.equal(p.inbox.all('gameCreated').length, 0);
    }
    const other = await t.signUp('auth2@example.com', 'Auth2');
    const p = await t.connect(good.token);
    for (const user_id of [String(other.user.id), null, `0${good.user.id}`]) {
      p.send('afterConnect', { user_id });
      await p.inbox.wait('noUserFound');
    }
    p.send('privateRoom', { user_id: String(other.user.id), bid_amount: '500' });
    await p.inbox.wait('noUserFound');
    p.send('afterConnect', { user_id: String(good.user.id) });
    p.send('privateRoom', { user_id: String(good.user.id), bid_amount: '500' });
    const created = await p.inbox.wait('gameCreated');
    assert.deepEqual(ids(created), [String(good.user.id)]);
    assert.equal(p.inbox.all('noUserFound').length, 4);
  });

  test('malformed payloads are dropped and leave the server working', async () => {
    const p = await player();
    const bad = [
      ['makeGame', { user_id: p.id, bid_amount: '500', game_type: '2' }], // an object, not a JSON string
      ['makeGame', '{"user_id":'],
      ['makeGame', 'null'],
      ['makeGame', '[1,2,3]'],
      ['makeGame', JSON.stringify({ user_id: p.id, bid_amount: '500' })],
      ['makeGame', JSON.stringify({ user_id: Number(p.id), bid_amount: '500', game_type: '2' })],
      ['makeGame', JSON.stringify({ user_id: p.id, bid_amount: 500, game_type: '2' })],
      ['makeGame', JSON.stringify({ user_id: p.id, bid_amount: '5e2', game_type: '2' })],
      ['makeGame', JSON.stringify({ user_id: p.id, bid_amount: '500', game_type: '3' })],
      ['makeGame', JSON.stringify({ user_id: p.id, bid_amount: '9999999999', game_type: '2' })],
      ['privateRoom', JSON.stringify({ user_id: p.id, bid_amount: '-1' })],
      ['joinRoom', JSON.stringify({ user_id: p.id, game_id: '../../etc' })],
      ['eventData', JSON.stringify({ eventCode: 50, data: '1;0', game_id: 'X' })],
      ['eventData', JSON.stringify({ eventCode: '50', data: 'x'.repeat(9000), game_id: 'X' })],
      ['onGameWins', JSON.stringify({ game_id: {}, user_id: p.id })],
      ['unknownEvent', '{}'],
      ['makeGame'],
    ];
    for (const [event, arg] of bad) p.socket.emit(event, arg);
    p.send('privateRoom', { user_id: p.id, bid_amount: '500' });
    const created = await p.inbox.wait('gameCreated');
    assert.deepEqual(ids(created), [p.id]);
    assert.deepEqual(p.inbox.events.map((e) => e.name), ['gameCreated'], 'nothing answered the malformed ones');
    assert.ok(p.socket.connected);

    // a frame beyond the size limit ends only that connection
    const q = await player();
    q.socket.emit('eventData', 'x'.repeat(40000));
    await new Promise((r) => q.socket.once('disconnect', r));
    p.send('leaveGame', { game_id: created.gameObject.roomId, user_id: p.id });
    p.send('privateRoom', { user_id: p.id, bid_amount: '500' });
    await p.inbox.wait('gameCreated');
  });

  test('the payload checks accept the client\'s records and nothing looser', () => {
    const cases = [
      // without a game mode, as before (the table then plays any)
      ['makeGame', '{"user_id":"17","bid_amount":"500","game_type":"2"}', { user_id: '17', bid_amount: '500', game_type: '2', game_mode: '' }],
      ['makeGame', '{"user_id":"17","bid_amount":"2000","game_type":"4","extra":1}', { user_id: '17', bid_amount: '2000', game_type: '4', game_mode: '' }],
      ['makeGame', '{"user_id":"017","bid_amount":"500","game_type":"2"}', { user_id: '017', bid_amount: '500', game_type: '2', game_mode: '' }],
      ['makeGame', '{"user_id":"17","bid_amount":"500","game_type":"2","game_mode":"2"}', { user_id: '17', bid_amount: '500', game_type: '2', game_mode: '2' }],
      ['makeGame', '{"user_id":"17","bid_amount":"500","game_type":"2","game_mode":null}', { user_id: '17', bid_amount: '500', game_type: '2', game_mode: '' }],
      ['privateRoom', '{"user_id":"17","bid_amount":"500","game_mode":"0"}', { user_id: '17', bid_amount: '500', game_mode: '0' }],
      ['privateRoom', '{"user_id":"17","bid_amount":"500","game_mode":"1"}', { user_id: '17', bid_amount: '500', game_mode: '1' }],
      ['makeGame', '{"user_id":"17","bid_amount":"500","game_type":"2","game_mode":"3"}', null],
      ['makeGame', '{"user_id":"17","bid_amount":"500","game_type":"2","game_mode":2}', null],
      ['privateRoom', '{"user_id":"17","bid_amount":"500","game_mode":"Quick"}', null],
      ['privateRoom', '{"user_id":"17","bid_amount":"500","game_mode":""}', null],
      ['afterConnect', '{"user_id":null}', { user_id: '' }],
      ['afterConnect', '{"user_id":17}', null],
      ['afterConnect', '{}', null],
      ['eventData', '{"eventCode":"50","data":"6;2","game_id":"ABCDEFGH"}', { eventCode: '50', data: '6;2', game_id: 'ABCDEFGH' }],
      ['eventData', '{"eventCode":"171","data":null,"game_id":"ABCDEFGH"}', { eventCode: '171', data: '', game_id: 'ABCDEFGH' }],
      ['eventData', '{"eventCode":"50x","data":"","game_id":"ABCDEFGH"}', null],
      ['eventData', '{"eventCode":"50","data":"","game_id":"room 1"}', null],
      ['throwDice', '{"user_id":"3","game_id":"hofnw3k5k9","dice_number":"4"}', { user_id: '3', game_id: 'hofnw3k5k9', dice_number: '4' }],
      ['leaveGame', '{"game_id":"ABCDEFGH"}', null],
    ];
    for (const [event, arg, want] of cases) assert.deepEqual(parsePayload(event, arg), want, `${event} ${arg}`);
  });
});

test('a connection that floods requests is cut down to its rate', async () => {
  const t = await startTestServer({ SOCKET_RATE: '10' });
  try {
    const a = await t.player('fa@example.com');
    const b = await t.player('fb@example.com');
    a.send('privateRoom', { user_id: a.id, bid_amount: '500' });
    const code = (await a.inbox.wait('gameCreated')).gameObject.roomId;
    b.send('joinRoom', { user_id: b.id, game_id: code });
    await a.inbox.wait('gameJoined');
    for (let i = 0; i < 200; i++) a.send('eventData', { eventCode: '175', data: String(i), game_id: code });
    // the departure is handled after every event sent before it
    a.socket.disconnect();
    await b.inbox.wait('privateRoomLeave');
    const got = b.inbox.all('eventData_lisner').length;
    // a burst of 20 less the one request spent on the room, then 10 a second
    assert.ok(got >= 19 && got < 100, `relayed ${got} of 200`);
    assert.ok(t.logs.some((l) => l.includes('rate limit')));
  } finally {
    await t.close();
  }
});

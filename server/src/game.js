import { parsePayload } from './validate.js';
import { TokenBucket } from './ratelimit.js';
import { playerDetail, tokenHash } from './accounts.js';
import { createRefereeing, REFEREED_CODES, BOARD_HASH_CODE, drawBotTable } from './referee.js';
import { createPayouts } from './payouts.js';
import { createTurnClocks } from './turnclock.js';

// The game server's protocol: authenticates connections, turns requests into
// room-store steps and settlement, and sends the notices. Room state is only
// reached through `rooms` (see rooms.js), broadcasts only through socket.io
// rooms, so both can be spread over several processes.

const chan = (roomId) => `room:${roomId}`;
// In-match codes that start a match (private room / table) and that fill the
// empty seats with bots.
const START_CODES = new Set(['171', '174']);
const BOTS_CODE = '173';
// Sent by the server only: a person's die it drew ("value;seat;n"), a turn it
// passed, and the commitment to the match's dice seed and, at the end, the seed.
const DIE_CODE = '50';
const PASS_CODE = '172';
const DICE_COMMITMENT_CODE = '180';
const DICE_SEED_CODE = '181';
// To the others: a member's connection was lost mid-match and its seat is
// kept for the grace ("182"), and the member is back ("183"); the content is
// the member's player id.
const RECONNECTING_CODE = '182';
const BACK_CODE = '183';
// A connection without an account (no valid token, or "afterConnect" naming
// another user) hears "noUserFound" and is closed this long after.
const UNRECOGNISED_GRACE_MS = 2000;
// Rate-limit warnings per connection.
const WARN_EVERY_MS = 60_000;

// A table's game mode as requests and notices write it: its decimal code, or
// '' (absent) for a table of requests that named none.
const modeOf = (text) => (text === '' ? null : Number(text));

function roomData(room) {
  return {
    gameObject: {
      roomId: room.id,
      bid_amount: String(room.bid),
      ...(room.mode === null ? {} : { game_mode: String(room.mode) }),
      players: room.members.map((m) => ({ id: String(m.userId), turn: false, data_added: true, player_detail: [m.detail] })),
      gameStarted: room.started,
      allUsers: room.members.map((m) => String(m.userId)),
    },
  };
}

// cluster: with the Redis adapter, { direct, subscribed } (redis.js): the
// messages between processes (this process's id is the room store's
// `procId`, which changes when it starts over); sessions are then ended on
// every process, and a room's events are handed to the process that runs its
// match. closeMatch(matchId): closes a match nobody can finish (recovery.js).
// testDice (tests in the server's own process only): { die(roomId), botTable(roomId) }
// give the value of a room's next die and its bot move table, or undefined
// for the server's own draw.
export function attachGame(io, { accounts, settlement, rooms, log, config, cluster = null, closeMatch, testDice = null }) {
  const clustered = cluster !== null;
  // This process's connections by the hash of the token they were opened
  // with, so that signing out can end them.
  const sessions = new Map();
  // departures still being handled, so a stop can wait for them
  const pending = new Set();
  // starts claimed here whose bids are being taken, by room (see refereeLeave
  // and endAll)
  const starting = new Map();
  // set once the process stops: requests are no longer taken
  let stopping = false;
  // Every match started here is refereed here, and paid by its places.
  const refereeing = createRefereeing({ testDice });
  const payouts = createPayouts({
    settlement, log,
    onSettled: (roomId) => io.to(chan(roomId)).emit('gameCompleted', { roomId }),
  });
  const toRoom = (roomId, eventCode, data) => io.to(chan(roomId)).emit('eventData_lisner', { eventCode, data });
  // A person whose turn the server passed, by room, until that person acts
  // again: a "172" of theirs that crossed the server's pass on the wire is
  // refused, so every device sees one pass.
  const serverPassed = new Map();
  const actedIn = (roomId, user) => {
    if (serverPassed.get(roomId)?.user === String(user)) serverPassed.delete(roomId);
  };
  const crossesServerPass = (roomId, user) => {
    const passed = serverPassed.get(roomId);
    if (passed?.user !== String(user) || performance.now() - passed.at >= config.turnTimeMs) return false;
    serverPassed.delete(roomId);
    return true;
  };
  // The clock ran out for a person still in the match (its connection alive,
  // or lost and the seat kept for the grace): the turn is passed as that
  // device would pass it, and every member hears the "172".
  const clocks = createTurnClocks({
    turnTimeMs: config.turnTimeMs,
    marginMs: config.turnMarginMs,
    onTimeOut: (roomId, turn) => {
      const referee = refereeing.get(roomId);
      const why = referee ? referee.timeOut(turn.userId) : 'no match under way';
      if (why) return log.info('turn clock ran out, nothing to pass', { room: roomId, user: turn.userId, why });
      log.info('turn passed: the clock ran out', { room: roomId, user: turn.userId, seat: turn.seat, phase: turn.phase });
      serverPassed.set(roomId, { user: turn.userId, at: performance.now() });
      toRoom(roomId, PASS_CODE, String(turn.seat));
      refereed(roomId, referee).catch((e) => log.error('payout after a time-out failed', { room: roomId, err: e?.message }));
    },
  });
  // After every action the referee accepted: the seed once no person rolls
  // any more, the clock of the decision now due (and the places paid).
  const announceAfter = (roomId, referee) => {
    if (referee.decided() && !referee.revealed) {
      referee.revealed = true;
      toRoom(roomId, DICE_SEED_CODE, referee.seed);
    }
    clocks.restart(roomId, referee);
  };
  const refereed = async (roomId, referee) => {
    announceAfter(roomId, referee);
    await payouts.update(roomId);
  };
  // Right after the start is relayed: the commitment to the dice seed, and the first clock.
  const announceDice = (roomId) => {
    const referee = refereeing.get(roomId);
    if (!referee || referee.announced) return;
    referee.announced = true;
    toRoom(roomId, DICE_COMMITMENT_CODE, referee.commitment);
    clocks.restart(roomId, referee);
  };

  // A connection carries its account token in the connect auth. One without
  // a valid token is let in, so that the client hears "noUserFound" (and
  // shows its dialog) instead of retrying in silence; it can do nothing else.
  io.use(async (socket, next) => {
    try {
      const token = socket.handshake.auth?.token;
      const user = typeof token === 'string' && token.length <= 256 ? await accounts.userByToken(token) : null;
      socket.data.userId = user ? user.id : null;
      socket.data.tokenHash = user ? tokenHash(token) : null;
      next();
    } catch (e) {
      log.error('connect check failed', { err: e?.message });
      next(new Error('server error'));
    }
  });

  const endLocalSessions = (hash) => {
    for (const socket of sessions.get(hash) ?? []) socket.disconnect(true);
  };
  if (clustered) io.on('endSessions', endLocalSessions);

  // Seats kept after a lost connection, on the match's process: by room, the
  // member's user id (text) → { socketId (the lost connection), timer }.
  const graces = new Map();
  const graceOf = (roomId, user) => graces.get(roomId)?.get(String(user)) ?? null;
  const endGrace = (roomId, user) => {
    const kept = graces.get(roomId);
    clearTimeout(kept?.get(String(user))?.timer);
    kept?.delete(String(user));
    if (kept?.size === 0) graces.delete(roomId);
  };
  const reconnecting = (roomId) => [...(graces.get(roomId)?.keys() ?? [])];

  // A departure as every member hears it. `roomGone`: the member's server
  // process died together with every other member of the room, so nobody
  // can finish its match, which is then refunded rather than lost to
  // forfeits.
  const announceLeave = async (left, { roomGone = false } = {}) => {
    if (!left) return;
    const { room, member, removed, wasStarted, dismissed } = left;
    io.in(member.socketId).socketsLeave(chan(room.id));
    log.info('left room', { user: member.userId, room: room.id, removed, roomGone });
    if (dismissed.length > 0) await closeLobby(room, member, dismissed);
    if (roomGone) {
      if (removed && room.matchId !== null) await closeMatch(room.matchId);
      return;
    }
    await toHome(room, { kind: 'leave', room: room.id, match: room.matchId, user: member.userId, removed }, refereeLeave);
    if (removed) return;
    // In a private room's lobby the client frees the seat on
    // "privateRoomLeave"; sending "playerDisconnected" as well would count the
    // same departure twice.
    const notice = room.kind === 'private' && !wasStarted ? 'privateRoomLeave' : 'playerDisconnected';
    io.to(chan(room.id)).emit(notice, { user_id: String(member.userId) });
  };

  // The owner left a private lobby, which the store has closed: the others
  // hear the departure and then that the room is gone, and leave its channel.
  // The notices and the channel's leave travel the room's one channel, so
  // every process delivers them in that order.
  const closeLobby = async (room, owner, dismissed) => {
    const others = io.to(chan(room.id)).except(owner.socketId);
    others.emit('privateRoomLeave', { user_id: String(owner.userId) });
    others.emit('errorRaised', { tag: 'room_closed' });
    io.in(chan(room.id)).socketsLeave(chan(room.id));
    log.info('private room closed: the owner left', { room: room.id, user: owner.userId, members: dismissed.map((m) => m.userId) });
  };

  // The match's part of a departure, on the process that runs the match:
  // unplaced, the bid is forfeit, after whatever the referee placed before.
  // A departure read from the store between the start's claim and its match
  // id (on another process, or by the reaper) names no match: it waits for
  // the start being written here and is then that match's.
  const refereeLeave = async ({ room: roomId, match, user, removed }) => {
    await starting.get(roomId);
    const referee = refereeing.get(roomId);
    if (referee) {
      referee.leave(user);
      if (removed) clocks.stop(roomId);
      else announceAfter(roomId, referee);
    }
    await payouts.depart(roomId, match, user);
    if (removed) refereeing.drop(roomId);
  };

  // A member's connection was lost mid-match and the store keeps the seat
  // (rooms.drop), on the match's process: for the grace the seat plays on
  // (its clock runs out and the server passes its turns) and the others hear
  // "182"; then, unless the member came back, it is a departure as any other.
  // A member with nothing left to play (placed, or the match decided) departs
  // at once.
  const dropHere = async ({ room: roomId, user, socket: socketId }) => {
    const room = await rooms.get(roomId);
    const member = room?.members.find((m) => String(m.userId) === String(user));
    // back already on a new connection, or gone
    if (!member?.dropped || member.socketId !== socketId) return;
    const referee = refereeing.get(roomId);
    if (!referee || referee.decided() || referee.placeOf(user) > 0) {
      return announceLeave(await rooms.leave(roomId, member.userId, socketId));
    }
    endGrace(roomId, user);
    const timer = setTimeout(() => {
      inArrivalOrder(() => graceOver(roomId, member.userId, socketId))
        .catch((e) => log.error('departure after the grace failed', { room: roomId, user, err: e?.message }));
    }, config.reconnectGraceMs);
    timer.unref?.();
    if (!graces.has(roomId)) graces.set(roomId, new Map());
    graces.get(roomId).set(String(user), { socketId, timer });
    log.info('connection lost mid-match: the seat is kept', { room: roomId, user, graceMs: config.reconnectGraceMs, ...referee.describe() });
    toRoom(roomId, RECONNECTING_CODE, String(user));
  };
  const graceOver = async (roomId, user, socketId) => {
    if (graceOf(roomId, user)?.socketId !== socketId) return;
    endGrace(roomId, user);
    log.info('grace over: the member did not come back', { room: roomId, user });
    // null when the member took the seat back meanwhile
    await announceLeave(await rooms.leave(roomId, user, socketId));
  };

  // The match as its referee holds it now, for a member who comes back.
  const resumedMatch = (room, referee, user) => ({
    room: roomData(room),
    state: referee.saveState(),
    states: referee.states(),
    bot_table: referee.botTable,
    commitment: referee.commitment,
    seed: referee.revealed ? referee.seed : '',
    dice_drawn: referee.rolls,
    turn_time_left_ms: clocks.left(room.id),
    seats: referee.ids,
    reconnecting: reconnecting(room.id).filter((u) => u !== String(user)),
  });

  // The member took the seat back on the connection socketId (rooms.resume),
  // on the match's process: the connection joins the room's channel, hears
  // the match as it stands ("matchResumed"), and every event after it; the
  // others hear "183". Joined, told and announced with nothing awaited in
  // between, so no event of the room is missing from both the state and the
  // events after it, nor in both (every process gets the three in this order).
  const resumeHere = async ({ room: roomId, user, socket: socketId }) => {
    const room = await rooms.get(roomId);
    const member = room?.members.find((m) => String(m.userId) === String(user));
    if (!member || member.dropped || member.socketId !== socketId) return;
    const referee = refereeing.get(roomId);
    endGrace(roomId, user);
    if (!referee) return log.warn('seat taken back, but no match is refereed here', { room: roomId, user });
    io.in(socketId).socketsJoin(chan(roomId));
    io.to(socketId).emit('matchResumed', resumedMatch(room, referee, user));
    io.to(chan(roomId)).except(socketId).emit('eventData_lisner', { eventCode: BACK_CODE, data: String(user) });
    log.info('seat taken back on a new connection', { room: roomId, user, ...referee.describe() });
  };

  // A new connection of a member whose seat is kept takes it back, on
  // whichever process it lands; the match's process does the rest.
  const resume = async (socket) => {
    const room = await rooms.resume(socket.data.userId, socket.id);
    if (!room) return;
    socket.data.roomId = room.id;
    // this process hears the room's broadcasts before the match's process
    // joins the connection to them
    if (clustered) await cluster.subscribed(chan(room.id));
    await toHome(room, { kind: 'resume', room: room.id, user: socket.data.userId, socket: socket.id }, resumeHere);
  };

  // An in-match event as the match's process relays it. Checked and relayed
  // with nothing awaited in between: the referee takes a room's actions in
  // the order its members get them.
  // `everyone`: the sender hears it too (the server's own bot table).
  const relayChecked = async ({ room: roomId, user, socket: socketId, code, data, everyone = false }) => {
    const checked = REFEREED_CODES.has(code);
    const referee = checked ? refereeing.get(roomId) : null;
    const why = checked && (!referee ? 'no match under way'
      : code === PASS_CODE && crossesServerPass(roomId, user) ? 'the server has passed this turn already: its clock ran out'
        : referee.check(user, code, data));
    if (why) {
      // a content is up to 8 KiB of anything: its start is enough to tell what came
      log.info('event refused', { room: roomId, user, code, data: data.slice(0, 64), why, ...referee?.describe() });
      return;
    }
    (everyone ? io.to(chan(roomId)) : io.to(chan(roomId)).except(socketId)).emit('eventData_lisner', { eventCode: code, data });
    if (code === BOARD_HASH_CODE) compareBoard(roomId, user, data);
    if (START_CODES.has(code)) announceDice(roomId);
    if (referee) {
      actedIn(roomId, user);
      await refereed(roomId, referee);
    }
  };

  // "throwDice" on the match's process: the next die of the match's seed for
  // the sender's roll, told to every member (the sender too) as a "50".
  const rollDice = async ({ room: roomId, user, number }) => {
    const referee = refereeing.get(roomId);
    const r = referee ? referee.roll(user, number) : { why: 'no match under way' };
    if (r.why) {
      log.info('dice request refused', { room: roomId, user, number: number.slice(0, 16), why: r.why, ...referee?.describe() });
      return;
    }
    toRoom(roomId, DIE_CODE, `${r.value};${r.seat};${r.n}`);
    actedIn(roomId, user);
    await refereed(roomId, referee);
  };

  // A device's board hash against the referee's, at the same point of the
  // room's events: a difference means a device plays another match than the
  // one refereed and paid (a fault, or a client that cheats), so it is logged.
  const compareBoard = (roomId, user, data) => {
    const differ = refereeing.get(roomId)?.compareBoard(user, data);
    if (!differ) return;
    const { why, ...fields } = differ;
    log.warn(why, { room: roomId, user, ...fields, data: data.slice(0, 64) });
  };

  // A started room's match runs on the process that claimed its start (its
  // `home`): the referee there must see every action of the room in one
  // order, whichever process the sender is connected to. Other processes
  // hand it the room's events and departures, in the order they come; it
  // relays them to every member. Before the start, and with one process,
  // everything is done here.
  const toHome = async (room, msg, here) => {
    const home = room?.home;
    if (!clustered || !home || home === rooms.procId) return here(msg);
    await cluster.direct.send(home, msg);
  };
  // The home of the room this connection plays in, looked up once per room.
  const homeOf = async (socket, roomId) => {
    if (!clustered) return null;
    const known = socket.data.home;
    if (known?.room === roomId) return known;
    const room = await rooms.get(roomId);
    if (!room?.home) return { room: roomId, home: null };
    socket.data.home = { room: roomId, home: room.home };
    return socket.data.home;
  };
  if (clustered) {
    cluster.direct.receive = (msg) => {
      const run = { event: relayChecked, leave: refereeLeave, dice: rollDice, drop: dropHere, resume: resumeHere }[msg.kind] ?? null;
      if (!run) return log.warn('unknown message from another process', { kind: msg.kind });
      run(msg).catch((e) => log.error('handed-over step failed', { kind: msg.kind, err: e?.message }));
    };
  }

  // The room if this connection holds a seat in it, else null. Asked of the
  // store, not of socket.io's groups: a request queued before a drop is
  // handled after socket.io has already taken the connection out of them.
  const seatedIn = async (socket, roomId) => {
    const room = await rooms.get(roomId);
    return room?.members.some((m) => m.userId === socket.data.userId && m.socketId === socket.id) ? room : null;
  };

  // The relay's check, asked for every in-match event: a seat this
  // connection took is trusted while the connection is still in the room's
  // broadcast group (taking the seat over from elsewhere, or seating the
  // user in another room, takes it out); anything else asks the store.
  const seatedForRelay = async (socket, roomId) => (
    (socket.connected && socket.data.roomId === roomId && socket.rooms.has(chan(roomId))) || (await seatedIn(socket, roomId)) !== null
  );

  // A connection that dropped while its request waited must not be put back
  // into a broadcast group; its departure is handled right after.
  //
  // With several processes, the broadcasts from other processes reach this
  // one only once it has subscribed to the room's channel (which the adapter
  // starts, without waiting, at the room's first local member): the join
  // waits for that, and the room list sent after it is read again then, since
  // members seated meanwhile through other processes may have been announced
  // before this process could hear it.
  const joinChannel = async (socket, room) => {
    socket.data.roomId = room.id;
    if (!socket.connected) return room;
    socket.join(chan(room.id));
    if (!clustered) return room;
    await cluster.subscribed(chan(room.id));
    return (await rooms.get(room.id)) ?? room;
  };

  const memberOf = async (socket) => {
    const user = await accounts.getUser(socket.data.userId);
    return user && { userId: user.id, socketId: socket.id, detail: playerDetail(user) };
  };

  // Before the start, the members whose balance no longer covers the bid
  // leave the table, told why; the others hear an ordinary departure. Their
  // leave of the room's channel also goes through the channel, so no process
  // delivers them the start that follows.
  const removeShort = async (room) => {
    const users = await Promise.all(room.members.map((m) => accounts.getUser(m.userId)));
    const short = room.members.filter((_, i) => !users[i] || users[i].coins < room.bid);
    if (short.length === 0) return [];
    for (const m of short) {
      const left = await rooms.leave(room.id, m.userId, m.socketId);
      if (!left) continue;
      log.info('member removed before the start: the balance does not cover the bid', { room: room.id, user: m.userId, bid: room.bid });
      io.to(m.socketId).emit('errorRaised', { tag: 'not_enough_coins' });
      await announceLeave(left);
    }
    const staying = room.members.filter((m) => !short.includes(m)).map((m) => m.socketId);
    io.in(chan(room.id)).except(staying).socketsLeave(chan(room.id));
    return short.map((m) => m.userId);
  };

  // The owner's start; false when nothing starts and the start is not
  // relayed: the owner itself could not cover the bid and was removed, or the
  // start was claimed but its bids could not be taken (the database
  // unreachable). Then the room takes its start again, and the owner, whose
  // device has already gone into the match, is disconnected (its device shows
  // the lost connection); the others hear of the owner's departure from the
  // table and stay seated.
  const noStart = (socket, roomId, e) => {
    log.warn('match not started: the ledger could not be reached', { room: roomId, err: e?.message });
    socket.disconnect(true);
    return false;
  };
  const startMatch = async (socket, roomId) => {
    const before = await rooms.get(roomId);
    if (!before || before.started || before.members[0]?.userId !== socket.data.userId) return true;
    let short;
    try {
      short = await removeShort(before);
    } catch (e) {
      return noStart(socket, roomId, e);
    }
    if (short.includes(socket.data.userId)) return false;
    const room = await rooms.claimStart(roomId, socket.data.userId);
    if (!room) return true;
    // a stop under way ends the matches it knows: it takes no new one
    if (stopping) {
      await rooms.unclaimStart(roomId);
      return false;
    }
    const begun = begin(socket, room);
    starting.set(roomId, begun.catch(() => {}));
    try {
      return await begun;
    } finally {
      starting.delete(roomId);
    }
  };
  // The claimed start written: the bids taken, the match's id in the store,
  // its payouts here.
  const begin = async (socket, room) => {
    const roomId = room.id;
    // the table the screens show: the members present and the bots announced
    const referee = refereeing.open(room);
    const { seats } = referee;
    let started;
    try {
      started = await settlement.start({ roomId, bid: room.bid, seats, userIds: room.members.map((m) => m.userId) });
    } catch (e) {
      refereeing.cancel(roomId);
      await rooms.unclaimStart(roomId);
      return noStart(socket, roomId, e);
    }
    const { matchId, paid } = started;
    await rooms.setMatch(roomId, matchId);
    log.info('match started', { room: roomId, match: matchId, seats, members: room.members.length, paid: paid.length, bid: room.bid });
    payouts.open(roomId, { matchId, referee, bid: room.bid, paid });
    return true;
  };

  // "173" from the owner before the start: bots take the empty seats, played
  // from a bot move table the server draws (whatever the owner's content) and
  // sends every member, the owner too. Refused from anyone else or later,
  // since the clients would change their bots mid-match. The table, or null.
  const announceBots = async (socket, p) => {
    const room = await rooms.get(p.game_id);
    if (!room || room.started || room.members[0]?.userId !== socket.data.userId) {
      log.info('event refused', { room: p.game_id, user: socket.data.userId, code: p.eventCode, why: 'bots only from the owner before the start' });
      return null;
    }
    await rooms.close(p.game_id, socket.data.userId);
    const table = testDice?.botTable(room.id) ?? drawBotTable();
    refereeing.botsAnnounced(room, table);
    return table;
  };

  // A table is offered only to a member whose balance covers its bid.
  const covers = (member, bid) => member.detail.coins >= bid;
  const refuseShort = (socket, member, bid) => {
    log.info('table refused: the balance does not cover the bid', { user: member.userId, coins: member.detail.coins, bid });
    socket.emit('errorRaised', { tag: 'not_enough_coins' });
  };

  // The account plays a match on another connection (a second window): that
  // seat stays where it is, and this connection gets no table.
  const refusePlaying = (socket, request) => {
    log.info('table refused: the account plays a match on another connection', { user: socket.data.userId, socket: socket.id, request });
    socket.emit('errorRaised', { tag: 'already_playing' });
  };

  const handlers = {
    // The user was settled from the token at connect; the id it names has
    // already been checked against that account.
    afterConnect: async (socket, p) => {
      clearTimeout(socket.data.closeTimer);
      log.debug('user registered', { user: p.user_id, socket: socket.id });
    },

    makeGame: async (socket, p) => {
      const member = await memberOf(socket);
      if (!member) return socket.emit('noUserFound', { user_id: p.user_id });
      if (!covers(member, Number(p.bid_amount))) return refuseShort(socket, member, Number(p.bid_amount));
      const r = await rooms.seatRandom({ bid: Number(p.bid_amount), seats: Number(p.game_type), mode: modeOf(p.game_mode), member });
      if (r.playing) return refusePlaying(socket, 'makeGame');
      await announceLeave(r.left);
      const room = await joinChannel(socket, r.room);
      log.info(r.created ? 'room opened' : 'room joined', { user: member.userId, room: r.room.id, seats: r.room.seats, bid: r.room.bid, mode: r.room.mode });
      if (r.created) socket.emit('gameCreated', roomData(r.room));
      else io.to(chan(r.room.id)).emit('gameJoined', roomData(room));
    },

    privateRoom: async (socket, p) => {
      const member = await memberOf(socket);
      if (!member) return socket.emit('noUserFound', { user_id: p.user_id });
      if (!covers(member, Number(p.bid_amount))) return refuseShort(socket, member, Number(p.bid_amount));
      const r = await rooms.createPrivate({ bid: Number(p.bid_amount), mode: modeOf(p.game_mode), member });
      if (r.playing) return refusePlaying(socket, 'privateRoom');
      await announceLeave(r.left);
      await joinChannel(socket, r.room);
      log.info('private room opened', { user: member.userId, room: r.room.id, bid: r.room.bid, mode: r.room.mode });
      socket.emit('gameCreated', roomData(r.room));
    },

    joinRoom: async (socket, p) => {
      const member = await memberOf(socket);
      if (!member) return socket.emit('noUserFound', { user_id: p.user_id });
      // codes are shown in capitals; a friend may type them in either case
      const code = p.game_id.toUpperCase();
      const target = await rooms.get(code);
      if (target?.kind === 'private' && !target.started && !target.members.some((m) => m.userId === member.userId) && !covers(member, target.bid)) {
        return refuseShort(socket, member, target.bid);
      }
      const r = await rooms.joinPrivate(code, member);
      if (!r) {
        log.info('no room for code', { user: member.userId });
        return socket.emit('errorRaised', { tag: 'no_game_found' });
      }
      if (r.playing) return refusePlaying(socket, 'joinRoom');
      await announceLeave(r.left);
      if (r.previousSocketId && r.previousSocketId !== socket.id) io.in(r.previousSocketId).socketsLeave(chan(r.room.id));
      const room = await joinChannel(socket, r.room);
      log.info('private room joined', { user: member.userId, room: r.room.id });
      io.to(chan(r.room.id)).emit('gameJoined', roomData(room));
    },

    StartPrivateGame: async (socket, p) => {
      const room = await seatedIn(socket, p.game_id);
      if (room?.kind === 'private') await startMatch(socket, room.id);
    },

    eventData: async (socket, p) => {
      if (!(await seatedForRelay(socket, p.game_id))) return;
      const msg = { kind: 'event', room: p.game_id, user: socket.data.userId, socket: socket.id, code: p.eventCode, data: p.data };
      if (START_CODES.has(p.eventCode)) {
        if (!(await startMatch(socket, p.game_id))) return;
      } else if (p.eventCode === BOTS_CODE) {
        const table = await announceBots(socket, p);
        if (!table) return;
        Object.assign(msg, { data: table, everyone: true });
      }
      await toHome(await homeOf(socket, p.game_id), msg, relayChecked);
    },

    leaveGame: async (socket, p) => {
      const left = await rooms.leave(p.game_id, socket.data.userId, socket.id);
      if (left) socket.data.roomId = null;
      await announceLeave(left);
    },

    // Places are the referee's, paid as it gives them; a report only
    // confirms one.
    onGameWins: async (socket, p) => {
      const place = refereeing.get(p.game_id)?.placeOf(socket.data.userId) ?? 0;
      if (place > 0) log.info('finish reported', { room: p.game_id, user: socket.data.userId, place });
      else log.info('finish report refused: the referee has not placed the sender', { room: p.game_id, user: socket.data.userId });
    },

    // The device asks for its die; the match's process draws it (see rollDice).
    throwDice: async (socket, p) => {
      if (!(await seatedForRelay(socket, p.game_id))) return;
      const msg = { kind: 'dice', room: p.game_id, user: socket.data.userId, number: p.dice_number };
      await toHome(await homeOf(socket, p.game_id), msg, rollDice);
    },
  };

  // The leaves of a reap (rooms-redis.js): seats of a process that died,
  // announced from this one as drops.
  const announceReaped = async (lefts) => {
    const gone = new Set(lefts.filter((l) => l.removed).map((l) => l.room.id));
    for (const left of lefts) await announceLeave(left, { roomGone: gone.has(left.room.id) });
    // A match that ran on the dead process cannot go on: nobody referees it
    // any more (recovery refunds it). Its members on other processes are
    // disconnected, which their devices show as a lost connection, rather
    // than left in a match whose events go nowhere.
    const stranded = new Set(lefts.filter((l) => !l.removed && l.room.home && l.room.home === l.member.proc).map((l) => l.room.id));
    for (const id of stranded) {
      log.warn('match process gone, members disconnected', { room: id });
      io.in(chan(id)).disconnectSockets(true);
    }
  };

  // Requests that change rooms or the ledger run one after another in the
  // order they reached this process, whichever connections sent them (a
  // start before a leave that came after it, places in report order), as
  // they did when every step was synchronous. The relay of in-match events
  // does not wait for them.
  let serial = Promise.resolve();
  const inArrivalOrder = (fn) => {
    const run = serial.then(fn);
    serial = run.catch(() => {});
    return run;
  };
  const changesRooms = (event, p) => event !== 'eventData' || START_CODES.has(p.eventCode) || p.eventCode === BOTS_CODE;

  const closeUnrecognised = (socket) => {
    clearTimeout(socket.data.closeTimer);
    socket.data.closeTimer = setTimeout(() => {
      log.info('unrecognised connection closed', { socket: socket.id });
      socket.disconnect(true);
    }, UNRECOGNISED_GRACE_MS);
  };

  io.on('connection', (socket) => {
    const bucket = new TokenBucket(config.socketRate);
    // Requests beyond the rate are dropped; a connection that keeps sending
    // them, more than its burst faster than its rate, is disconnected.
    const overflow = new TokenBucket(config.socketRate);
    let dropped = 0;
    let lastWarn = -Infinity;
    let queue = Promise.resolve();
    log.debug('connected', { socket: socket.id, user: socket.data.userId });
    if (socket.data.userId === null) closeUnrecognised(socket);
    else {
      const hash = socket.data.tokenHash;
      if (!sessions.has(hash)) sessions.set(hash, new Set());
      sessions.get(hash).add(socket);
      // before any request of the connection
      if (config.reconnectGraceMs > 0 && !stopping) {
        queue = queue.then(() => inArrivalOrder(() => resume(socket))).catch((e) => log.error('taking a seat back failed', { err: e?.message }));
      }
    }

    socket.onAny((event, arg) => {
      // requests that came in one read with the one that got it disconnected,
      // or while the process stops
      if (!socket.connected || stopping) return;
      if (!bucket.take()) {
        dropped++;
        if (!overflow.take()) {
          log.warn('connection flooding, disconnected', { socket: socket.id, user: socket.data.userId, dropped });
          socket.disconnect(true);
        } else if (performance.now() - lastWarn >= WARN_EVERY_MS) {
          lastWarn = performance.now();
          log.warn('rate limit', { socket: socket.id, user: socket.data.userId, dropped });
        }
        return;
      }
      const handler = Object.hasOwn(handlers, event) ? handlers[event] : null;
      if (!handler) return;
      const p = parsePayload(event, arg);
      if (!p) {
        log.debug('malformed payload dropped', { event, socket: socket.id });
        return;
      }
      // Requests that name a user must name the connection's own user.
      if ('user_id' in p && (socket.data.userId === null || p.user_id !== String(socket.data.userId))) {
        log.info('user mismatch', { event, socket: socket.id, user: socket.data.userId });
        socket.emit('noUserFound', { user_id: p.user_id });
        if (event === 'afterConnect') closeUnrecognised(socket);
        return;
      }
      if (socket.data.userId === null) return;
      // One request at a time per connection, in the order sent; those that
      // change rooms or the ledger also in the order this process got them.
      const run = changesRooms(event, p) ? () => inArrivalOrder(() => handler(socket, p)) : () => handler(socket, p);
      queue = queue.then(run).catch((e) => log.error('handler failed', { event, err: e?.message }));
    });

    // Queued behind the requests that came before the drop, so a room they
    // seated the user in is left as well. In a match under way the seat may
    // be kept for the grace instead (see dropHere).
    socket.on('disconnect', (reason) => {
      clearTimeout(socket.data.closeTimer);
      const own = sessions.get(socket.data.tokenHash);
      if (own?.delete(socket) && own.size === 0) sessions.delete(socket.data.tokenHash);
      if (socket.data.userId === null) return;
      queue = queue.then(() => inArrivalOrder(async () => {
        const roomId = await rooms.roomOf(socket.data.userId);
        if (!roomId) return;
        const kept = config.reconnectGraceMs > 0 && !stopping ? await rooms.drop(roomId, socket.data.userId, socket.id) : null;
        if (kept) await toHome(kept, { kind: 'drop', room: roomId, user: socket.data.userId, socket: socket.id }, dropHere);
        else await announceLeave(await rooms.leave(roomId, socket.data.userId, socket.id));
      })).catch((e) => log.error('leave failed', { err: e?.message }));
      const done = queue;
      pending.add(done);
      done.finally(() => pending.delete(done));
      log.debug('disconnected', { socket: socket.id, user: socket.data.userId, reason });
    });
  });

  const drain = async () => {
    await Promise.all([...pending]);
    await payouts.drain();
  };

  // Ends what this process runs, when it stops or finds that the shared room
  // store no longer knows it (it was taken for dead, or Redis lost its data):
  // each match it referees is closed as after a crash (the places reached
  // stay paid, the bids still in play come back), and its members, on every
  // process, are told by the end of their connection, rather than left in a
  // match nobody referees; then this process's own connections end (their
  // devices reconnect, here or elsewhere) and their departures are written.
  // `before`: the connections to end (by default all), so that those made
  // after the store lost this process are kept.
  const endAll = async (before = null) => {
    for (const roomId of [...graces.keys()]) for (const user of reconnecting(roomId)) endGrace(roomId, user);
    // a start whose bids are being taken ends with the others
    await Promise.all(starting.values());
    for (const { roomId, matchId, unwritten } of await payouts.release()) {
      refereeing.drop(roomId);
      const closed = await closeMatch(matchId, 'process stops').catch((e) => {
        log.error('open match not closed, left to the sweep', { room: roomId, match: matchId, err: e?.message });
      });
      log.info('match ended with its process', { room: roomId, match: matchId, closed: Boolean(closed), unwritten });
      io.in(chan(roomId)).disconnectSockets(true);
    }
    if (before) for (const socket of before) socket.disconnect(true);
    else io.local.disconnectSockets(true);
    await drain();
  };

  return {
    announceReaped,
    endAll,
    // this process's connections now
    connections: () => [...io.of('/').sockets.values()],
    // a clean stop: nothing new is taken, then everything is ended
    stop: async () => {
      stopping = true;
      await endAll();
    },
    // whether this process still referees the match (recovery leaves it alone)
    runs: payouts.runs,
    // Ends every connection opened with the token of this hash (accounts.js's
    // tokenHash), on every server process: signing out calls it.
    endSessions(hash) {
      endLocalSessions(hash);
      if (clustered) io.serverSideEmit('endSessions', hash);
    },
  };
}

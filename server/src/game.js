import { parsePayload } from './validate.js';
import { TokenBucket } from './ratelimit.js';
import { playerDetail } from './accounts.js';

// The game server's protocol: authenticates connections, turns requests into
// room-store steps and settlement, and sends the notices. Room state is only
// reached through `rooms` (see rooms.js), broadcasts only through socket.io
// rooms, so both can be spread over several processes.

const chan = (roomId) => `room:${roomId}`;
// In-match codes that start a match (private room / table) and that fill the
// empty seats with bots.
const START_CODES = new Set(['171', '174']);
const BOTS_CODE = '173';

function roomData(room) {
  return {
    gameObject: {
      roomId: room.id,
      bid_amount: String(room.bid),
      players: room.members.map((m) => ({ id: String(m.userId), turn: false, data_added: true, player_detail: [m.detail] })),
      gameStarted: room.started,
      allUsers: room.members.map((m) => String(m.userId)),
    },
  };
}

export function attachGame(io, { accounts, settlement, rooms, log, config }) {
  // A connection carries its account token in the connect auth. One without
  // a valid token is let in, so that the client hears "noUserFound" (and
  // shows its dialog) instead of retrying in silence; it can do nothing else.
  io.use((socket, next) => {
    const token = socket.handshake.auth?.token;
    const user = typeof token === 'string' && token.length <= 256 ? accounts.userByToken(token) : null;
    socket.data.userId = user ? user.id : null;
    next();
  });

  const announceLeave = (left) => {
    if (!left) return;
    const { room, member, removed, wasStarted } = left;
    io.in(member.socketId).socketsLeave(chan(room.id));
    log.info('left room', { user: member.userId, room: room.id, removed });
    if (room.matchId !== null && settlement.depart(room.matchId, member.userId) && !removed) {
      io.to(chan(room.id)).emit('gameCompleted', { roomId: room.id });
      log.info('match settled', { room: room.id, match: room.matchId });
    }
    if (removed) return;
    // In a private room's lobby the client frees the seat on
    // "privateRoomLeave"; sending "playerDisconnected" as well would count the
    // same departure twice.
    const notice = room.kind === 'private' && !wasStarted ? 'privateRoomLeave' : 'playerDisconnected';
    io.to(chan(room.id)).emit(notice, { user_id: String(member.userId) });
  };

  // The room if this connection holds a seat in it, else null. Asked of the
  // store, not of socket.io's groups: a request queued before a drop is
  // handled after socket.io has already taken the connection out of them.
  const seatedIn = async (socket, roomId) => {
    const room = await rooms.get(roomId);
    return room?.members.some((m) => m.userId === socket.data.userId && m.socketId === socket.id) ? room : null;
  };

  // A connection that dropped while its request waited must not be put back
  // into a broadcast group; its departure is handled right after.
  const joinChannel = (socket, roomId) => {
    if (socket.connected) socket.join(chan(roomId));
  };

  const memberOf = (socket) => {
    const user = accounts.getUser(socket.data.userId);
    return user && { userId: user.id, socketId: socket.id, detail: playerDetail(user) };
  };

  const startMatch = async (socket, roomId) => {
    const room = await rooms.claimStart(roomId, socket.data.userId);
    if (!room) return;
    const seats = room.kind === 'random' ? room.seats : room.members.length;
    const { matchId, paid } = settlement.start({ roomId, bid: room.bid, seats, userIds: room.members.map((m) => m.userId) });
    await rooms.setMatch(roomId, matchId);
    log.info('match started', { room: roomId, match: matchId, seats, members: room.members.length, paid: paid.length, bid: room.bid });
  };

  const handlers = {
    // The user was settled from the token at connect; the id it names has
    // already been checked against that account.
    afterConnect: async (socket, p) => {
      log.debug('user registered', { user: p.user_id, socket: socket.id });
    },

    makeGame: async (socket, p) => {
      const member = memberOf(socket);
      if (!member) return socket.emit('noUserFound', { user_id: p.user_id });
      const r = await rooms.seatRandom({ bid: Number(p.bid_amount), seats: Number(p.game_type), member });
      announceLeave(r.left);
      joinChannel(socket, r.room.id);
      log.info(r.created ? 'room opened' : 'room joined', { user: member.userId, room: r.room.id, seats: r.room.seats, bid: r.room.bid });
      if (r.created) socket.emit('gameCreated', roomData(r.room));
      else io.to(chan(r.room.id)).emit('gameJoined', roomData(r.room));
    },

    privateRoom: async (socket, p) => {
      const member = memberOf(socket);
      if (!member) return socket.emit('noUserFound', { user_id: p.user_id });
      const r = await rooms.createPrivate({ bid: Number(p.bid_amount), member });
      announceLeave(r.left);
      joinChannel(socket, r.room.id);
      log.info('private room opened', { user: member.userId, room: r.room.id, bid: r.room.bid });
      socket.emit('gameCreated', roomData(r.room));
    },

    joinRoom: async (socket, p) => {
      const member = memberOf(socket);
      if (!member) return socket.emit('noUserFound', { user_id: p.user_id });
      // codes are shown in capitals; a friend may type them in either case
      const r = await rooms.joinPrivate(p.game_id.toUpperCase(), member);
      if (!r) {
        log.info('no room for code', { user: member.userId });
        return socket.emit('errorRaised', { tag: 'no_game_found' });
      }
      announceLeave(r.left);
      if (r.previousSocketId && r.previousSocketId !== socket.id) io.in(r.previousSocketId).socketsLeave(chan(r.room.id));
      joinChannel(socket, r.room.id);
      log.info('private room joined', { user: member.userId, room: r.room.id });
      io.to(chan(r.room.id)).emit('gameJoined', roomData(r.room));
    },

    StartPrivateGame: async (socket, p) => {
      const room = await seatedIn(socket, p.game_id);
      if (room?.kind === 'private') await startMatch(socket, room.id);
    },

    eventData: async (socket, p) => {
      if (!(await seatedIn(socket, p.game_id))) return;
      if (START_CODES.has(p.eventCode)) await startMatch(socket, p.game_id);
      else if (p.eventCode === BOTS_CODE) await rooms.close(p.game_id, socket.data.userId);
      socket.to(chan(p.game_id)).emit('eventData_lisner', { eventCode: p.eventCode, data: p.data });
    },

    leaveGame: async (socket, p) => {
      announceLeave(await rooms.leave(p.game_id, socket.data.userId, socket.id));
    },

    onGameWins: async (socket, p) => {
      const room = await seatedIn(socket, p.game_id);
      if (!room || room.matchId === null) return;
      const r = settlement.report(room.matchId, socket.data.userId);
      if (!r) return;
      log.info('finish reported', { room: room.id, user: socket.data.userId, place: r.place, prize: r.prize });
      if (r.settled) {
        io.to(chan(room.id)).emit('gameCompleted', { roomId: room.id });
        log.info('match settled', { room: room.id, match: room.matchId });
      }
    },

    throwDice: async () => {},
  };

  io.on('connection', (socket) => {
    const bucket = new TokenBucket(config.socketRate);
    let dropped = 0;
    let queue = Promise.resolve();
    log.debug('connected', { socket: socket.id, user: socket.data.userId });

    socket.onAny((event, arg) => {
      if (!bucket.take()) {
        if (dropped++ % 100 === 0) log.warn('rate limit', { socket: socket.id, user: socket.data.userId, dropped });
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
        return;
      }
      if (socket.data.userId === null) return;
      // One request at a time per connection, in the order sent.
      queue = queue.then(() => handler(socket, p)).catch((e) => log.error('handler failed', { event, err: e?.message }));
    });

    // Queued behind the requests that came before the drop, so a room they
    // seated the user in is left as well.
    socket.on('disconnect', (reason) => {
      queue = queue.then(async () => {
        const roomId = await rooms.roomOf(socket.data.userId);
        if (roomId) announceLeave(await rooms.leave(roomId, socket.data.userId, socket.id));
      }).catch((e) => log.error('leave failed', { err: e?.message }));
      log.debug('disconnected', { socket: socket.id, user: socket.data.userId, reason });
    });
  });
}

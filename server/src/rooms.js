import { randomInt, randomUUID } from 'node:crypto';

// Room state: rooms, seats and matchmaking, and nothing else. The protocol
// code reaches it only through the async methods below, and each method is one
// atomic step, so a store kept in Redis (with the socket.io Redis adapter for
// the broadcasts) can take this module's place without touching the protocol.
//
// A room as handed out (a copy, never the live object):
//   { id, kind: 'random' | 'private', bid, seats, mode, started, closed, matchId,
//     members: [{ userId, socketId, detail }] }   owner first
// `mode` is the game mode the table plays (0 Classic, 1 Master, 2 Quick), or
// null for a table of requests that named none; random tables seat only
// equal modes together.
//
// Every user is in at most one room; seating a user somewhere new takes them
// out of the old room first and reports that departure as `left`. A user
// whose seat in a started match belongs to another connection (a second
// window of the account) is not seated anywhere: the step answers
// `{ playing: true }` and changes nothing, so the match keeps its player.
//
// A private room whose owner leaves before the start closes: every other
// member is taken out too, and the leave lists them as `dismissed`.
//
// A member whose connection is lost in a started match may keep the seat for
// a while (`drop`: the member is marked `dropped: true`, its socketId is the
// lost one's) and take it back on a new connection (`resume`).

// No 0/O, 1/I/L: a code is read aloud and typed by people.
export const CODE_ALPHABET = '23456789ABCDEFGHJKMNPQRSTUVWXYZ';
export const CODE_LENGTH = 8;
export const PRIVATE_SEATS = 4;

export function newRoomCode() {
  let code = '';
  for (let i = 0; i < CODE_LENGTH; i++) code += CODE_ALPHABET[randomInt(CODE_ALPHABET.length)];
  return code;
}

// The matchmaking queue of a random table: its bid, seat count and mode.
const queueKey = ({ bid, seats, mode }) => `${bid}:${seats}:${mode ?? ''}`;

const copy = (room) => room && {
  ...room,
  members: room.members.map((m) => ({ ...m })),
};

export class MemoryRoomStore {
  #rooms = new Map();
  #userRoom = new Map();
  // random rooms that take players, by queueKey, oldest first
  #queues = new Map();

  #removeMember(room, userId) {
    const i = room.members.findIndex((m) => m.userId === userId);
    if (i < 0) return null;
    const [member] = room.members.splice(i, 1);
    this.#userRoom.delete(userId);
    // nobody is left who could start a private lobby without its owner
    const dismissed = room.kind === 'private' && !room.started && i === 0 ? room.members.splice(0) : [];
    for (const m of dismissed) this.#userRoom.delete(m.userId);
    const removed = room.members.length === 0;
    if (removed) this.#rooms.delete(room.id);
    // a seat freed in a table still waiting for players is offered again
    this.#syncQueue(room);
    return { room: copy(room), member, removed, wasStarted: room.started, dismissed };
  }

  #leaveCurrent(userId) {
    const roomId = this.#userRoom.get(userId);
    return roomId ? this.#removeMember(this.#rooms.get(roomId), userId) : null;
  }

  // The user's seat is in a started match and held by another connection.
  #playingElsewhere(member) {
    const room = this.#rooms.get(this.#userRoom.get(member.userId));
    if (!room?.started) return false;
    return room.members.find((m) => m.userId === member.userId).socketId !== member.socketId;
  }

  #open(kind, id, bid, seats, mode, member) {
    const room = { id, kind, bid, seats, mode, started: false, closed: false, matchId: null, members: [member] };
    this.#rooms.set(id, room);
    this.#userRoom.set(member.userId, id);
    return room;
  }

  #joinable(room) {
    return this.#rooms.has(room.id) && !room.started && !room.closed && room.members.length < room.seats;
  }

  // Keeps a random room in its matchmaking queue exactly while it takes
  // players; an emptied queue is dropped, so odd bids leave nothing behind.
  #syncQueue(room) {
    if (room.kind !== 'random') return;
    const key = queueKey(room);
    let queue = this.#queues.get(key);
    if (this.#joinable(room)) {
      if (!queue) this.#queues.set(key, (queue = new Set()));
      queue.add(room.id);
    } else if (queue) {
      queue.delete(room.id);
      if (queue.size === 0) this.#queues.delete(key);
    }
  }

  async seatRandom({ bid, seats, mode = null, member }) {
    if (this.#playingElsewhere(member)) return { playing: true };
    const left = this.#leaveCurrent(member.userId);
    const waiting = this.#queues.get(queueKey({ bid, seats, mode }))?.values().next().value;
    if (waiting) {
      const room = this.#rooms.get(waiting);
      room.members.push(member);
      this.#userRoom.set(member.userId, room.id);
      this.#syncQueue(room);
      return { room: copy(room), created: false, left };
    }
    const room = this.#open('random', randomUUID(), bid, seats, mode, member);
    this.#syncQueue(room);
    return { room: copy(room), created: true, left };
  }

  async createPrivate({ bid, mode = null, member }) {
    if (this.#playingElsewhere(member)) return { playing: true };
    const left = this.#leaveCurrent(member.userId);
    let id;
    do id = newRoomCode(); while (this.#rooms.has(id));
    return { room: copy(this.#open('private', id, bid, PRIVATE_SEATS, mode, member)), left };
  }

  // null when the code names no private room that takes players.
  async joinPrivate(code, member) {
    if (this.#playingElsewhere(member)) return { playing: true };
    const room = this.#rooms.get(code);
    if (!room || room.kind !== 'private') return null;
    const seated = room.members.find((m) => m.userId === member.userId);
    if (seated) {
      // the same user again, perhaps on a new connection: keep the seat
      const previousSocketId = seated.socketId;
      Object.assign(seated, member);
      return { room: copy(room), left: null, previousSocketId };
    }
    if (!this.#joinable(room)) return null;
    const left = this.#leaveCurrent(member.userId);
    room.members.push(member);
    this.#userRoom.set(member.userId, room.id);
    return { room: copy(room), left };
  }

  // The owner starts the match: marks it started and hands back the room, or
  // null when userId is not the owner or the match had been started already.
  async claimStart(roomId, userId) {
    const room = this.#rooms.get(roomId);
    if (!room || room.started || room.members[0]?.userId !== userId) return null;
    room.started = true;
    this.#syncQueue(room);
    return copy(room);
  }

  // A start whose bids could not be taken: the room is as before it.
  async unclaimStart(roomId) {
    const room = this.#rooms.get(roomId);
    if (room && room.matchId === null) {
      room.started = false;
      this.#syncQueue(room);
    }
  }

  async setMatch(roomId, matchId) {
    const room = this.#rooms.get(roomId);
    if (room) room.matchId = matchId;
  }

  // Takes no more players: the owner fills the empty seats with bots.
  async close(roomId, userId) {
    const room = this.#rooms.get(roomId);
    if (room && room.members[0]?.userId === userId) {
      room.closed = true;
      this.#syncQueue(room);
    }
  }

  // The user leaves the room roomId, if they sit there on that connection (a
  // seat taken over by a newer connection stays). Returns
  // { room (as after the leave), member, removed, wasStarted, dismissed } or
  // null; `dismissed` lists the members a closed private lobby took out.
  async leave(roomId, userId, socketId) {
    if (this.#userRoom.get(userId) !== roomId) return null;
    const room = this.#rooms.get(roomId);
    if (room.members.find((m) => m.userId === userId).socketId !== socketId) return null;
    return this.#removeMember(room, userId);
  }

  // The connection socketId of the user was lost: the seat is kept if that
  // connection holds it in a match under way. The room, or null.
  async drop(roomId, userId, socketId) {
    const room = this.#rooms.get(roomId);
    const m = room?.members.find((x) => x.userId === userId);
    if (!room?.started || room.matchId === null || m?.socketId !== socketId || m.dropped) return null;
    m.dropped = true;
    return copy(room);
  }

  // A new connection of a user whose seat is kept takes it. The room, or null.
  async resume(userId, socketId) {
    const room = this.#rooms.get(this.#userRoom.get(userId));
    const m = room?.members.find((x) => x.userId === userId);
    if (!m?.dropped) return null;
    m.socketId = socketId;
    delete m.dropped;
    return copy(room);
  }

  async roomOf(userId) {
    return this.#userRoom.get(userId) ?? null;
  }

  async get(roomId) {
    return copy(this.#rooms.get(roomId)) ?? null;
  }

  async count() {
    return this.#rooms.size;
  }
}

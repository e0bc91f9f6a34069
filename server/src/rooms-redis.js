import { randomUUID } from 'node:crypto';
import { newRoomCode, PRIVATE_SEATS } from './rooms.js';

// The room store of rooms.js kept in Redis, so that every server process sees
// the same rooms, seats and matchmaking queues. Each operation is one Lua
// script, so it is atomic however many processes call at once.
//
// Keys (all under one prefix):
//   room:<id>            the room as JSON (as handed out, plus `seq`)
//   user:<userId>        id of the room the user sits in
//   queue:<bid>:<seats>:<mode>  random rooms that take players, scored by age
//                        (mode empty for tables that named none)
//   rooms                set of all room ids
//   proc:<procId>        a live process's heartbeat (expires), its figures
//   proc:<procId>:seats  users seated through that process
//   procs                every process that has a heartbeat or had one
//
// A member carries `proc`, the process that holds its connection; a started
// room carries `home`, the process that claimed its start and runs its match.
// A member whose seat is kept after a lost connection (`dropped`) is counted
// with the home: its seat goes when the home goes, whose match is refunded.
// Each process renews its heartbeat every ttl/3; one whose heartbeat has expired
// is reaped by whichever live process sees it first: its members leave their
// rooms and the leaves are handed to `onReap`, to be announced like drops.
// A process that finds itself unknown at its next beat (it was reaped while
// it did not answer, or Redis restarted without its data) takes a new id at
// once and hands the old one to `onLost`: its rooms and seats are gone, and
// what it still ran under the old id must be ended.
//
// The scripts find keys from values (a user's room, a room's queue), so the
// store needs one Redis, not a Redis Cluster.

const PRELUDE = `
local P = KEYS[1]
local function rkey(id) return P .. 'room:' .. id end
local function ukey(uid) return P .. 'user:' .. tostring(uid) end
local function skey(proc) return P .. 'proc:' .. proc .. ':seats' end
local function same(a, b) return tostring(a) == tostring(b) end
local function load(id)
  local s = redis.call('GET', rkey(id))
  if not s then return nil end
  return cjson.decode(s)
end
local function save(room) redis.call('SET', rkey(room.id), cjson.encode(room)) end
local function joinable(room) return not room.started and not room.closed and #room.members < room.seats end
-- a random room is in its queue exactly while it takes players
local function qkey(bid, seats, mode) return P .. 'queue:' .. bid .. ':' .. seats .. ':' .. (mode or '') end
local function syncQueue(room, exists)
  if room.kind ~= 'random' then return end
  local q = qkey(room.bid, room.seats, room.mode)
  if exists and joinable(room) then redis.call('ZADD', q, room.seq, room.id) else redis.call('ZREM', q, room.id) end
end
local function seat(room, member)
  table.insert(room.members, member)
  redis.call('SET', ukey(member.userId), room.id)
  redis.call('SADD', skey(member.proc), tostring(member.userId))
end
-- mode: '' for a table that named none (the member is then left out)
local function open(kind, id, bid, seats, mode, member)
  local room = { id = id, kind = kind, bid = bid, seats = seats, mode = tonumber(mode), started = false, closed = false,
                 matchId = cjson.null, members = {}, seq = redis.call('INCR', P .. 'seq') }
  seat(room, member)
  save(room)
  redis.call('SADD', P .. 'rooms', id)
  syncQueue(room, true)
  return room
end
local function removeMember(room, userId)
  local idx
  for i, m in ipairs(room.members) do if same(m.userId, userId) then idx = i break end end
  if not idx then return nil end
  local member = table.remove(room.members, idx)
  redis.call('DEL', ukey(userId))
  redis.call('SREM', skey(member.proc), tostring(userId))
  -- nobody is left who could start a private lobby without its owner
  local dismissed = {}
  if room.kind == 'private' and not room.started and idx == 1 then
    dismissed = room.members
    room.members = {}
    for _, m in ipairs(dismissed) do
      redis.call('DEL', ukey(m.userId))
      redis.call('SREM', skey(m.proc), tostring(m.userId))
    end
  end
  local removed = #room.members == 0
  if removed then
    redis.call('DEL', rkey(room.id))
    redis.call('SREM', P .. 'rooms', room.id)
  else
    save(room)
  end
  syncQueue(room, not removed)
  return { room = room, member = member, removed = removed, wasStarted = room.started, dismissed = dismissed }
end
local function leaveCurrent(userId)
  local id = redis.call('GET', ukey(userId))
  if not id then return cjson.null end
  local room = load(id)
  if not room then
    redis.call('DEL', ukey(userId))
    return cjson.null
  end
  return removeMember(room, userId) or cjson.null
end
-- the user's seat is in a started match and held by another connection
local function playingElsewhere(member)
  local id = redis.call('GET', ukey(member.userId))
  local room = id and load(id)
  if not room or not room.started then return false end
  for _, m in ipairs(room.members) do
    if same(m.userId, member.userId) then return m.socketId ~= member.socketId end
  end
  return false
end
local PLAYING = cjson.encode({ playing = true })
local function owner(room, userId) return room.members[1] ~= nil and same(room.members[1].userId, userId) end
`;

const SCRIPTS = {
  // ARGV: bid, seats, member JSON, id for a new room, mode ('' for none)
  seatRandom: `
local member = cjson.decode(ARGV[3])
if playingElsewhere(member) then return PLAYING end
local left = leaveCurrent(member.userId)
local waiting = redis.call('ZRANGE', qkey(ARGV[1], ARGV[2], ARGV[5]), 0, 0)[1]
local room = waiting and load(waiting)
if room then
  seat(room, member)
  save(room)
  syncQueue(room, true)
  return cjson.encode({ room = room, created = false, left = left })
end
room = open('random', ARGV[4], tonumber(ARGV[1]), tonumber(ARGV[2]), ARGV[5], member)
return cjson.encode({ room = room, created = true, left = left })`,

  // ARGV: bid, member JSON, code, seats, mode ('' for none). Nil when the code is taken.
  createPrivate: `
if redis.call('EXISTS', rkey(ARGV[3])) == 1 then return nil end
local member = cjson.decode(ARGV[2])
if playingElsewhere(member) then return PLAYING end
local left = leaveCurrent(member.userId)
local room = open('private', ARGV[3], tonumber(ARGV[1]), tonumber(ARGV[4]), ARGV[5], member)
return cjson.encode({ room = room, left = left })`,

  // ARGV: code, member JSON
  joinPrivate: `
local member = cjson.decode(ARGV[2])
if playingElsewhere(member) then return PLAYING end
local room = load(ARGV[1])
if not room or room.kind ~= 'private' then return nil end
for _, m in ipairs(room.members) do
  if same(m.userId, member.userId) then
    -- the same user again, perhaps on a new connection: keep the seat
    local previous = m.socketId
    redis.call('SREM', skey(m.proc), tostring(m.userId))
    m.socketId = member.socketId
    m.detail = member.detail
    m.proc = member.proc
    redis.call('SADD', skey(m.proc), tostring(m.userId))
    save(room)
    return cjson.encode({ room = room, left = cjson.null, previousSocketId = previous })
  end
end
if not joinable(room) then return nil end
local left = leaveCurrent(member.userId)
-- leaving the old room cannot have touched this one: the user was not in it
seat(room, member)
save(room)
return cjson.encode({ room = room, left = left })`,

  // ARGV: room id, user id, id of the claiming process (which runs the match)
  claimStart: `
local room = load(ARGV[1])
if not room or room.started or not owner(room, ARGV[2]) then return nil end
room.started = true
room.home = ARGV[3]
save(room)
syncQueue(room, true)
return cjson.encode(room)`,

  // ARGV: room id
  unclaimStart: `
local room = load(ARGV[1])
if room and room.matchId == cjson.null then
  room.started = false
  room.home = nil
  save(room)
  syncQueue(room, true)
end
return nil`,

  // ARGV: process id, heartbeat JSON, time-to-live in ms, '1' for the first
  // beat of an id. 0 when the id is no longer known (reaped, or Redis lost
  // its data), and then nothing is written.
  beat: `
if ARGV[4] ~= '1' and redis.call('SISMEMBER', P .. 'procs', ARGV[1]) == 0 then return 0 end
redis.call('SET', P .. 'proc:' .. ARGV[1], ARGV[2], 'PX', ARGV[3])
redis.call('SADD', P .. 'procs', ARGV[1])
return 1`,

  // ARGV: room id, match id
  setMatch: `
local room = load(ARGV[1])
if room then
  room.matchId = tonumber(ARGV[2]) or ARGV[2]
  save(room)
end
return nil`,

  // ARGV: room id, user id
  close: `
local room = load(ARGV[1])
if room and owner(room, ARGV[2]) then
  room.closed = true
  save(room)
  syncQueue(room, true)
end
return nil`,

  // ARGV: room id, user id, socket id
  leave: `
if redis.call('GET', ukey(ARGV[2])) ~= ARGV[1] then return nil end
local room = load(ARGV[1])
if not room then return nil end
for _, m in ipairs(room.members) do
  if same(m.userId, ARGV[2]) then
    if m.socketId ~= ARGV[3] then return nil end
    return cjson.encode(removeMember(room, ARGV[2]))
  end
end
return nil`,

  // ARGV: room id, user id, socket id. Only in a match under way whose home
  // is alive, and only for the connection that holds the seat.
  drop: `
local room = load(ARGV[1])
if not room or not room.started or room.matchId == cjson.null or not room.home then return nil end
if redis.call('EXISTS', P .. 'proc:' .. room.home) == 0 then return nil end
for _, m in ipairs(room.members) do
  if same(m.userId, ARGV[2]) then
    if m.socketId ~= ARGV[3] or m.dropped then return nil end
    m.dropped = true
    redis.call('SREM', skey(m.proc), tostring(m.userId))
    m.proc = room.home
    redis.call('SADD', skey(m.proc), tostring(m.userId))
    save(room)
    return cjson.encode(room)
  end
end
return nil`,

  // ARGV: user id, socket id, id of the process that holds the connection
  resume: `
local id = redis.call('GET', ukey(ARGV[1]))
local room = id and load(id)
if not room then return nil end
for _, m in ipairs(room.members) do
  if same(m.userId, ARGV[1]) then
    if not m.dropped then return nil end
    m.dropped = nil
    m.socketId = ARGV[2]
    redis.call('SREM', skey(m.proc), tostring(m.userId))
    m.proc = ARGV[3]
    redis.call('SADD', skey(m.proc), tostring(m.userId))
    save(room)
    return cjson.encode(room)
  end
end
return nil`,

  // ARGV: id of a process whose heartbeat is gone. Frees every seat it held
  // and forgets it; a second reaper finds nothing left to do.
  reap: `
if redis.call('EXISTS', P .. 'proc:' .. ARGV[1]) == 1 then return '[]' end
local lefts = {}
for _, uid in ipairs(redis.call('SMEMBERS', skey(ARGV[1]))) do
  local id = redis.call('GET', ukey(uid))
  local room = id and load(id)
  if room then
    for _, m in ipairs(room.members) do
      if same(m.userId, uid) then
        if m.proc == ARGV[1] then table.insert(lefts, removeMember(room, uid)) end
        break
      end
    end
  end
end
redis.call('DEL', skey(ARGV[1]))
redis.call('SREM', P .. 'procs', ARGV[1])
if #lefts == 0 then return '[]' end
return cjson.encode(lefts)`,
};

// cjson writes an empty Lua table as {}, so an emptied list comes back as an
// object; a room without a mode has no member for it.
const list = (a) => (Array.isArray(a) ? a : []);
const room = (r) => r && { ...r, mode: r.mode ?? null, members: list(r.members) };
const leftOf = (l) => (l ? { ...l, room: room(l.room), dismissed: list(l.dismissed) } : null);

export class RedisRoomStore {
  #redis;
  #prefix;
  #ttlMs;
  #timer = null;
  #onReap;
  #onLost = async () => {};
  #ticking = false;
  #stats;
  #log;

  // redis: an ioredis client used by this store alone.
  // ttlMs: how long a heartbeat lives; a dead process's seats are freed
  // within about 1⅓ × ttlMs. onReap(lefts) receives the leaves of a reap.
  // stats(): this process's figures, kept in its heartbeat for /health.
  constructor(redis, { prefix = 'kestrova:', ttlMs = 10_000, onReap = () => {}, stats = () => ({}), log } = {}) {
    this.#redis = redis;
    this.#prefix = prefix;
    this.#ttlMs = ttlMs;
    this.#onReap = onReap;
    this.#stats = stats;
    this.#log = log;
    this.procId = randomUUID();
    for (const [name, body] of Object.entries(SCRIPTS)) {
      redis.defineCommand(`kestrova_${name}`, { numberOfKeys: 1, lua: PRELUDE + body });
    }
  }

  set onReap(fn) { this.#onReap = fn; }

  set onLost(fn) { this.#onLost = fn; }

  #run(name, ...args) {
    return this.#redis[`kestrova_${name}`](this.#prefix, ...args.map(String));
  }

  #member(member) {
    return JSON.stringify({ ...member, proc: this.procId });
  }

  // Starts the heartbeat (and the watch over the others' heartbeats).
  async start() {
    await this.#beat(true);
    this.#timer = setInterval(() => {
      if (this.#ticking) return;
      this.#ticking = true;
      this.#tick().catch((e) => this.#log?.warn('heartbeat failed', { err: e?.message })).finally(() => { this.#ticking = false; });
    }, Math.max(50, Math.floor(this.#ttlMs / 3)));
    this.#timer.unref();
  }

  async #tick() {
    if (!(await this.#beat(false))) {
      const old = this.procId;
      this.procId = randomUUID();
      this.#log?.warn('this process was unknown to Redis (taken for dead, or Redis lost its data): it goes on under a new id', { old, id: this.procId });
      // called before anything is awaited, so that it can tell what came
      // before the loss; not awaited: the heartbeat goes on while the old
      // id's matches end
      this.#onLost(old).catch((e) => this.#log?.error('ending what ran under the old id failed', { err: e?.message }));
      await this.#beat(true);
    }
    await this.#sweep();
  }

  async #beat(first) {
    const beat = JSON.stringify({ ...this.#stats(), at: Date.now() });
    return (await this.#run('beat', this.procId, beat, this.#ttlMs, first ? '1' : '0')) === 1;
  }

  async #sweep() {
    const procs = await this.#redis.smembers(`${this.#prefix}procs`);
    for (const proc of procs) {
      if (proc === this.procId) continue;
      const lefts = JSON.parse(await this.#run('reap', proc)).map(leftOf);
      if (lefts.length > 0) {
        this.#log?.warn('process gone, seats freed', { proc, seats: lefts.length });
        await this.#onReap(lefts);
      }
    }
  }

  // Stops the heartbeat and lets the others free this process's seats at
  // once (a clean stop has already ended its connections).
  async stop() {
    clearInterval(this.#timer);
    await this.#redis.del(`${this.#prefix}proc:${this.procId}`);
  }

  // Every live process's figures, from their heartbeats.
  async processes() {
    const procs = await this.#redis.smembers(`${this.#prefix}procs`);
    if (procs.length === 0) return [];
    const beats = await this.#redis.mget(procs.map((id) => `${this.#prefix}proc:${id}`));
    return procs.flatMap((id, i) => (beats[i] ? [{ id, ...JSON.parse(beats[i]) }] : []));
  }

  async seatRandom({ bid, seats, mode = null, member }) {
    const r = JSON.parse(await this.#run('seatRandom', bid, seats, this.#member(member), randomUUID(), mode ?? ''));
    if (r.playing) return { playing: true };
    return { room: room(r.room), created: r.created, left: leftOf(r.left) };
  }

  async createPrivate({ bid, mode = null, member }) {
    for (;;) {
      const out = await this.#run('createPrivate', bid, this.#member(member), newRoomCode(), PRIVATE_SEATS, mode ?? '');
      if (out === null) continue; // the code was taken; draw another
      const r = JSON.parse(out);
      if (r.playing) return { playing: true };
      return { room: room(r.room), left: leftOf(r.left) };
    }
  }

  async joinPrivate(code, member) {
    const out = await this.#run('joinPrivate', code, this.#member(member));
    if (out === null) return null;
    const r = JSON.parse(out);
    if (r.playing) return { playing: true };
    return { room: room(r.room), left: leftOf(r.left), ...(r.previousSocketId ? { previousSocketId: r.previousSocketId } : {}) };
  }

  async claimStart(roomId, userId) {
    const out = await this.#run('claimStart', roomId, userId, this.procId);
    return out === null ? null : room(JSON.parse(out));
  }

  async unclaimStart(roomId) {
    await this.#run('unclaimStart', roomId);
  }

  async setMatch(roomId, matchId) {
    await this.#run('setMatch', roomId, matchId);
  }

  async close(roomId, userId) {
    await this.#run('close', roomId, userId);
  }

  async leave(roomId, userId, socketId) {
    const out = await this.#run('leave', roomId, userId, socketId);
    return out === null ? null : leftOf(JSON.parse(out));
  }

  async drop(roomId, userId, socketId) {
    const out = await this.#run('drop', roomId, userId, socketId);
    return out === null ? null : room(JSON.parse(out));
  }

  async resume(userId, socketId) {
    const out = await this.#run('resume', userId, socketId, this.procId);
    return out === null ? null : room(JSON.parse(out));
  }

  async roomOf(userId) {
    return this.#redis.get(`${this.#prefix}user:${userId}`);
  }

  async get(roomId) {
    const s = await this.#redis.get(`${this.#prefix}room:${roomId}`);
    return s === null ? null : room(JSON.parse(s));
  }

  async count() {
    return this.#redis.scard(`${this.#prefix}rooms`);
  }
}

// Closes the matches that nobody can finish any more: those of a server
// process that died (kill -9, a crash, a lost machine), and those left
// without a room.
// settlement.recover() does the closing, once, in one transaction; this
// module only decides which matches to hand it, at start and then now and
// then, so a process that died while another stays up is noticed too.
//
// The process that starts a match (its owner) is the one that referees it
// and pays its places, also for members connected to other processes; once
// it is gone nobody can finish the match, whatever room still refers to it.
// So another owner's match is closed when that owner no longer lives. The
// owner closes its own matches whose room is gone, once they are older than a
// start in flight can be (the match row is written before the room learns it).

const START_GRACE_MS = 60_000;

// owner(): this process's id (it changes when the process starts over);
// isAlive(id): whether the process with that id still runs; runs(matchId):
// whether this process still referees the match, which is then never closed
// here, whatever the room store says (it may have lost the room).
export function startRecovery({ settlement, rooms, owner, isAlive, runs, log, everyMs = 30_000 }) {
  const close = async (matchId, why) => {
    const r = await settlement.recover(matchId);
    if (r) {
      log.warn('open match closed', {
        match: matchId, why, refunded: r.refunded.map((x) => `${x.userId}:${x.coins}`).join(',') || 'none',
      });
    }
    return r;
  };

  let running = null;
  const sweep = async () => {
    const closed = [];
    const add = (r) => { if (r) closed.push(r); };
    const self = owner();
    for (const other of await settlement.openOwners()) {
      if (other === self || (await isAlive(other))) continue;
      for (const m of await settlement.openMatches(other)) if (!runs(Number(m.id))) add(await close(Number(m.id), 'owner gone'));
    }
    const startedBefore = new Date(Date.now() - START_GRACE_MS).toISOString();
    for (const m of await settlement.openMatches(self, startedBefore)) {
      if (runs(Number(m.id))) continue;
      const room = await rooms.get(m.room_id);
      if (!(room && room.matchId !== null && Number(room.matchId) === Number(m.id))) add(await close(Number(m.id), 'no room'));
    }
    return closed;
  };
  // one sweep at a time; a timer that fires during one is skipped
  const once = () => {
    if (!running) running = sweep().finally(() => { running = null; });
    return running;
  };

  const timer = setInterval(() => {
    once().catch((e) => log.warn('open match sweep failed', { err: e?.message }));
  }, everyMs);
  timer.unref();

  return {
    sweep: once,
    // a match whose room just went with its process (the Redis store's
    // reaper), or that its process gives up
    close: (matchId, why = 'room gone') => close(matchId, why),
    stop: async () => {
      clearInterval(timer);
      await running?.catch(() => {});
    },
  };
}

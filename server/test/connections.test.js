import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { startTestServer, connectPlayer, closed, stillOpen, BACKEND } from './helpers.js';
import { startRedis, redisMissing } from './services/redis.js';

// What the game server does with connections that flood it or that it does
// not recognise, and what is shared between processes on one Redis: the
// REST limits and the picture /health gives.

describe('flooding connections', () => {
  // SOCKET_RATE 10: bursts of 20 pass, the rest are dropped; a connection
  // that goes on past another 20 dropped beyond its rate is disconnected
  const cases = [
    { name: 'a burst within the limit passes whole', sends: 20, cut: false, relayed: [20, 20] },
    { name: 'a burst a little over is throttled, not dropped', sends: 35, cut: false, relayed: [20, 22] },
    { name: 'a connection that keeps flooding is disconnected', sends: 500, cut: true, relayed: [20, 45] },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const t = await startTestServer({ SOCKET_RATE: '10' });
      try {
        const a = await t.player(`fa${c.sends}@example.com`);
        const sid = a.socket.id;
        const b = await t.player(`fb${c.sends}@example.com`);
        a.send('privateRoom', { user_id: a.id, bid_amount: '500' });
        const code = (await a.inbox.wait('gameCreated')).gameObject.roomId;
        b.send('joinRoom', { user_id: b.id, game_id: code });
        await a.inbox.wait('gameJoined');
        // the room request took one token; wait for the bucket to fill again
        await new Promise((r) => setTimeout(r, 150));
        for (let i = 0; i < c.sends; i++) a.send('eventData', { eventCode: '175', data: String(i), game_id: code });
        if (c.cut) {
          assert.equal(await closed(a.socket, 3000), 'io server disconnect');
          await b.inbox.wait('privateRoomLeave');
        } else {
          await stillOpen(a.socket, 300);
          a.send('leaveGame', { game_id: code, user_id: a.id });
          await b.inbox.wait('privateRoomLeave');
        }
        const got = b.inbox.all('eventData_lisner').length;
        assert.ok(got >= c.relayed[0] && got <= c.relayed[1], `relayed ${got} of ${c.sends}`);
        const lines = (what) => t.logs.filter((l) => l.includes(what) && l.includes(sid)).length;
        // however many were dropped, one warning a minute per connection
        assert.equal(lines('rate limit'), c.sends > 20 ? 1 : 0);
        assert.equal(lines('connection flooding, disconnected'), c.cut ? 1 : 0);
      } finally {
        await t.close();
      }
    });
  }
});

describe('unrecognised connections', () => {
  test('closed after a short grace once answered noUserFound; a recognised one stays', async () => {
    const t = await startTestServer();
    try {
      const acc = await t.signUp('known@example.com', 'Known');
      const other = await t.signUp('other@example.com', 'Other');
      const id = String(acc.user.id);
      const cases = [
        { name: 'no token', token: undefined, user: id, closes: true },
        { name: 'a token nobody holds', token: 'f'.repeat(64), user: id, closes: true },
        { name: 'a valid token naming another user', token: acc.token, user: String(other.user.id), closes: true },
        { name: 'a valid token naming its own user', token: acc.token, user: id, closes: false },
      ];
      const ps = await Promise.all(cases.map(async (c) => {
        const p = await connectPlayer(t.base, c.token);
        p.send('afterConnect', { user_id: c.user });
        return p;
      }));
      await Promise.all(cases.map(async (c, i) => {
        const p = ps[i];
        if (c.closes) {
          await p.inbox.wait('noUserFound');
          assert.equal(await closed(p.socket, 4000), 'io server disconnect', c.name);
        } else {
          await stillOpen(p.socket, 3000);
          assert.equal(p.inbox.all('noUserFound').length, 0, c.name);
          p.socket.disconnect();
        }
      }));
    } finally {
      await t.close();
    }
  });
});

describe('several processes on one Redis', { skip: BACKEND.redis ? false : 'needs the Redis of the shared pass' }, () => {
  test('the REST limit is one bucket for all processes; /health counts the whole deployment', async () => {
    const a = await startTestServer({ REST_RATE: '2' });
    // the second process on the same deployment (the same key prefix)
    const b = await startTestServer({ REST_RATE: '2', REDIS_PREFIX: a.config.redisPrefix });
    try {
      const p = await connectPlayer(a.base, (await a.signUp('h@example.com', 'H')).token);
      // the sign-up's request has refilled by now
      await new Promise((r) => setTimeout(r, 1000));
      const answers = [];
      for (let i = 0; i < 12; i++) answers.push(await (i % 2 ? a : b).api('GET', 'users/auth/me', { headers: { Authorization: 'x' } }));
      const refused = answers.filter((r) => r.json?.error?.code === 429).length;
      // a burst of 4 (twice the rate) and what refills meanwhile, not 4 per process
      assert.ok(refused >= 6, `${refused} of 12 refused`);

      await new Promise((r) => setTimeout(r, 1000));
      const h = (await b.api('GET', 'health')).json;
      assert.equal(h.status, 'ok');
      assert.equal(h.process.port, b.server.port);
      assert.equal(h.deployment.processes, 2);
      assert.deepEqual(h.deployment.members.map((m) => m.port).sort(), [a.server.port, b.server.port].sort());
      p.socket.disconnect();
    } finally {
      await b.close();
      await a.close();
    }
  });
});

const noRedis = redisMissing();
test('/health answers 503 while Redis cannot be reached', { skip: noRedis ?? false }, async () => {
  const redis = await startRedis();
  const t = await startTestServer({ REDIS_URL: redis.url, REDIS_PREFIX: 'health:' });
  try {
    assert.equal((await t.api('GET', 'health')).status, 200);
    await redis.stop();
    const down = await t.api('GET', 'health');
    assert.equal(down.status, 503);
    assert.equal(down.json.status, 'unavailable');
    assert.equal(down.json.process.port, t.server.port, 'this process is still described');
  } finally {
    await t.close();
  }
});

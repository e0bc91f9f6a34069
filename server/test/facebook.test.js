import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { startTestServer } from './helpers.js';

// A stand-in for the Graph API on 127.0.0.1, answering the two requests the
// server makes: debug_token (with the app token) and me (with the user token).
const APP_TOKEN = '4242|app-secret-xyz';
const USER_TOKENS = {
  'EAAgood-token-1': { is_valid: true, user_id: '1001', app_id: '4242', name: 'Fiona Fb' },
  'EAAother-app': { is_valid: true, user_id: '1002', app_id: '9999', name: 'Other App' },
  'EAAexpired': { is_valid: false, user_id: '1003', app_id: '4242', name: 'Expired' },
  'EAAnewcomer': { is_valid: true, user_id: '1005', app_id: '4242', name: 'Newcomer' },
  'EAAwith-mail': { is_valid: true, user_id: '1006', app_id: '4242', name: 'Mailed', email: 'mailed@example.com' },
  'EAAtaken-mail': { is_valid: true, user_id: '1008', app_id: '4242', name: 'Taken Mail', email: 'GRAPH.taken@example.com' },
  'EAAbad-mail': { is_valid: true, user_id: '1007', app_id: '4242', name: 'Bad Mail', email: 'bad\u0000mail@example.com' },
};

function startGraph() {
  const seen = [];
  const srv = createServer((req, res) => {
    const url = new URL(req.url, 'http://graph');
    const auth = (req.headers.authorization ?? '').replace(/^Bearer /, '');
    seen.push({ path: url.pathname, auth, url: req.url });
    const send = (status, body) => res.writeHead(status, { 'Content-Type': 'application/json' }).end(JSON.stringify(body));
    if (url.pathname === '/debug_token') {
      if (auth !== APP_TOKEN) return send(400, { error: { message: 'bad app token' } });
      const t = USER_TOKENS[url.searchParams.get('input_token')];
      return send(200, { data: t ? { is_valid: t.is_valid, user_id: t.user_id, app_id: t.app_id } : { is_valid: false } });
    }
    if (url.pathname === '/me') {
      const t = USER_TOKENS[auth];
      const fields = (url.searchParams.get('fields') ?? '').split(',');
      const me = { id: t?.user_id, name: t?.name, ...(t?.email && fields.includes('email') ? { email: t.email } : {}) };
      return t ? send(200, me) : send(400, { error: { message: 'bad token' } });
    }
    send(404, {});
  });
  return new Promise((resolve) => srv.listen(0, '127.0.0.1', () => resolve({ srv, seen, url: `http://127.0.0.1:${srv.address().port}` })));
}

const assertRefused = (r, code) => {
  assert.equal(r.status, 200);
  assert.equal(r.json.error.code, code, r.text);
};

const social = (access_token, social_id, extra = {}) => ({
  user: { social_type: 'facebook', access_token, social_id, devise_id: 'dev-1', devise_type: 'android', email: '', nick_name: '', ...extra },
});

describe('Facebook sign-in', () => {
  let graph;
  let t;
  before(async () => {
    graph = await startGraph();
    t = await startTestServer({ FB_GRAPH_URL: graph.url, FB_APP_TOKEN: APP_TOKEN });
  });
  after(async () => {
    await t.close();
    graph.srv.close();
  });

  test('a verified token signs in, creates the account once and names it from the Graph', async () => {
    const first = await t.api('POST', 'users/auth/social_sign_in', { body: social('EAAgood-token-1', '1001'), headers: { Authorization: 'Bearer ' } });
    assert.equal(first.status, 200);
    assert.ok(first.json.token);
    assert.equal(first.json.user.nick_name, 'Fiona Fb');
    assert.equal(first.json.user.email, '');
    assert.equal(first.json.user.devise_type, 'android');
    const again = await t.api('POST', 'users/auth/social_sign_in', { body: social('EAAgood-token-1', '1001') });
    assert.equal(again.json.user.id, first.json.user.id);
    assert.notEqual(again.json.token, first.json.token);
    const me = await t.api('GET', 'users/auth/me', { headers: { Authorization: again.json.token } });
    assert.equal(me.json.user.id, first.json.user.id);
    // the app token travelled in a header, never in an address
    assert.ok(graph.seen.every((s) => !s.url.includes('app-secret')));
  });

  test('unverifiable logins are error answers and create no account', async () => {
    const cases = [
      ['EAAgood-token-1', '2002'], // token of another Facebook user
      ['EAAother-app', '1002'], // issued to another app
      ['EAAexpired', '1003'],
      ['EAAunknown', '1004'],
    ];
    for (const [token, id] of cases) {
      const r = await t.api('POST', 'users/auth/social_sign_in', { body: social(token, id) });
      assert.equal(r.status, 200);
      assert.equal(r.json.error.code, 401, `${token} for ${id}`);
      assert.ok(r.json.error.reason);
    }
    const apple = await t.api('POST', 'users/auth/social_sign_in', { body: social('EAAgood-token-1', '1001', { social_type: 'apple' }) });
    assert.equal(apple.json.error.code, 422);
    const missing = await t.api('POST', 'users/auth/social_sign_in', { body: { user: { social_type: 'facebook', social_id: '1001' } } });
    assert.equal(missing.json.error.code, 422);
  });

  test('an e-mail from the provider never links to an existing account', async () => {
    const owner = await t.signUp('owner@example.com', 'Owner');
    const r = await t.api('POST', 'users/auth/social_sign_in', {
      body: social('EAAnewcomer', '1005', { email: 'owner@example.com' }),
    });
    assert.equal(r.json.user.nick_name, 'Newcomer');
    assert.notEqual(r.json.user.id, owner.user.id);
    assert.equal(r.json.user.email, '');
    const me = await t.api('GET', 'users/auth/me', { headers: { Authorization: owner.token } });
    assert.equal(me.json.user.email, 'owner@example.com');
  });

  test('the account keeps the e-mail the Graph gives for the token, never the one the client sends', async () => {
    const cases = [
      // [token, social id, e-mail the client sends, e-mail stored]
      ['EAAwith-mail', '1006', 'someone.else@example.com', 'mailed@example.com'],
      ['EAAgood-token-1', '1001', 'stranger@example.com', ''], // the Graph gives none: nothing stored
      ['EAAbad-mail', '1007', '', ''], // not an address this server accepts
      ['EAAtaken-mail', '1008', '', ''], // another account's: never linked to it, not copied
    ];
    const owner = await t.signUp('graph.taken@example.com', 'Owner');
    for (const [token, id, sent, stored] of cases) {
      const r = await t.api('POST', 'users/auth/social_sign_in', { body: social(token, id, { email: sent }) });
      assert.equal(r.json.user.email, stored, `${token} sent ${sent}`);
      const me = await t.api('GET', 'users/auth/me', { headers: { Authorization: r.json.token } });
      assert.equal(me.json.user.email, stored);
      assert.notEqual(r.json.user.id, owner.user.id);
    }
    // the address is the Graph's account's own from now on
    assertRefused(await t.api('POST', 'users/auth/sign_up', { body: { user: { email: 'mailed@example.com', password: 'secret1', nick_name: 'Copy' } } }), 409);
  });

  test('access tokens and the app token never reach the log', () => {
    const text = t.logs.join('\n');
    for (const s of ['EAAgood-token-1', 'EAAother-app', 'app-secret-xyz']) assert.ok(!text.includes(s), s);
  });
});

test('Facebook sign-in without a reachable or configured Graph is refused', async () => {
  const graph = await startGraph();
  const url = graph.url;
  await new Promise((r) => graph.srv.close(r));
  for (const env of [{ FB_GRAPH_URL: url, FB_APP_TOKEN: APP_TOKEN }, {}]) {
    const t = await startTestServer(env);
    try {
      const r = await t.api('POST', 'users/auth/social_sign_in', { body: social('EAAgood-token-1', '1001') });
      assert.equal(r.status, 200);
      assert.equal(r.json.error.code, 401);
    } finally {
      await t.close();
    }
  }
});

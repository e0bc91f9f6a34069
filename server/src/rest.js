import { hashPassword, verifyPassword, HashGate, ServerBusy } from './passwords.js';
import { userRecord, tokenHash, normalResetCode, validResetCode } from './accounts.js';
import { SECTORS, TURN_COST } from './wheel.js';

// The account backend under /api/v1/.
//
// HTTP status of error answers: the client reads the `error` member and shows
// its `reason` only from a 2xx answer; any other status is handled as a
// transport failure ("Server time out!!", or nothing). So every error a user
// can cause or fix (wrong password, e-mail taken, bad input, invalid token,
// unverifiable Facebook login, too many requests) is answered 200 with
// {"error":{code,message,reason}}; `code` carries the HTTP-like number.
// Only requests that no correct client sends get a non-2xx status with the
// same body: unknown path 404, wrong verb 405, unreadable JSON 400, a body
// over 64 KiB 413, and 500 for a fault of the server itself.

export const MAX_BODY = 64 * 1024;
const PREFIX = '/api/v1/';

class Answer {
  constructor(status, body) {
    this.status = status;
    this.body = body;
  }
}
const ok = (body) => new Answer(200, body);
const fail = (code, message, reason, status = 200) => new Answer(status, { error: { code, message, reason } });

// The client's limit too: its name fields take this many characters (code
// points, so an emoji counts once) and its name texts have room for them.
export const NICK_LIMIT = 20;

const REASONS = {
  invalidEmail: () => fail(422, 'invalid_email', 'Please enter a valid e-mail address'),
  shortPassword: () => fail(422, 'invalid_password', 'The password must have at least 6 characters'),
  badNick: () => fail(422, 'invalid_nick_name', `Please enter a nick name (at most ${NICK_LIMIT} characters)`),
  badInput: () => fail(422, 'invalid_input', 'Invalid input specified'),
  emailTaken: () => fail(409, 'email_taken', 'This e-mail address is already registered'),
  wrongLogin: () => fail(401, 'invalid_credentials', 'Wrong e-mail or password'),
  badToken: () => fail(401, 'invalid_token', 'Your session has expired, please sign in again'),
  noSocial: () => fail(422, 'unsupported_social_type', 'This login method is not supported'),
  fbFailed: () => fail(401, 'social_verification_failed', 'Facebook login could not be verified'),
  coinsUp: () => fail(422, 'coins_increase', 'Coins can only be spent here'),
  coinsPrice: () => fail(422, 'coins_unknown_price', 'Coins can only be spent on something in the shop'),
  guestFailed: () => fail(401, 'guest_verification_failed', 'This guest account belongs to another device'),
  badResetCode: () => fail(401, 'invalid_reset_code', 'This code is wrong, used or expired: ask for a new one'),
  tooMany: () => fail(429, 'too_many_requests', 'Too many requests, please try again in a moment'),
  tooManyAccounts: () => fail(429, 'too_many_accounts', 'Too many new accounts from this address today, please try again tomorrow'),
  busy: () => fail(503, 'server_busy', 'The server is busy, please try again in a moment'),
  storeDown: () => fail(503, 'database_unavailable', 'The server cannot reach its accounts right now, please try again in a moment'),
  freeTurnNotReady: () => fail(409, 'free_turn_not_ready', 'Your free turn is not ready yet'),
  notEnoughCoins: () => fail(402, 'not_enough_coins', 'You do not have enough coins'),
  alreadyOwned: () => fail(409, 'already_owned', 'You own this pack already'),
};

const isObj = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const CONTROL = /[\u0000-\u001f\u007f]/;
// Control characters (NUL among them) are refused as in names: SQLite
// compares text only up to a NUL, so "a\0y@x.io" would match "a\0x@x.io".
const validEmail = (v) => typeof v === 'string' && v.length <= 254 && !CONTROL.test(v) && /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(v);
const validPassword = (v) => typeof v === 'string' && v.length >= 6 && v.length <= 1024;
const characters = (s) => [...s].length;
const cleanNick = (v) => {
  if (typeof v !== 'string') return null;
  const t = v.trim();
  return t.length >= 1 && characters(t) <= NICK_LIMIT && !CONTROL.test(t) ? t : null;
};
// A Facebook name longer than a nick name may be is shortened to one.
const nickFrom = (name) => cleanNick([...name.trim()].slice(0, NICK_LIMIT).join(''));
const optText = (v, max) => v === undefined || v === null || (typeof v === 'string' && v.length <= max && !CONTROL.test(v));

const wheelRecord = (nextFreeInMs) => ({
  sectors: SECTORS.map(({ label, reward }) => ({ label, reward })),
  turn_cost: TURN_COST,
  next_free_turn_in: Math.ceil(nextFreeInMs / 1000),
});

function bearer(req) {
  const h = req.headers.authorization;
  if (typeof h !== 'string') return '';
  const t = h.replace(/^Bearer\s+/i, '').trim();
  return t.length <= 256 ? t : '';
}

// The client counts any answer whose text contains "error" as an error answer.
// A nick name or e-mail that contains the word would otherwise lock its owner
// out, so in success answers the letter is written as a JSON escape: the
// parsed value is unchanged. (In JSON text these letters occur only inside
// strings, where the escape is valid.) Escapes already in the text are
// stepped over whole, and the hex digits of a \uXXXX escape are written in
// capitals, since "\u001e" before "rror" would spell the word too.
export function encodeSuccess(body) {
  return JSON.stringify(body).replace(/\\u([0-9a-fA-F]{4})|\\[^u]|([eE])rror/g, (m, hex, c) => {
    if (hex) return `\\u${hex.toUpperCase()}`;
    if (c) return (c === 'e' ? '\\u0065' : '\\u0045') + 'rror';
    return m;
  });
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const declared = Number(req.headers['content-length'] ?? 0);
    if (declared > MAX_BODY) return resolve({ tooLarge: true });
    const chunks = [];
    let size = 0;
    let done = false;
    req.on('data', (c) => {
      if (done) return;
      size += c.length;
      if (size > MAX_BODY) {
        done = true;
        resolve({ tooLarge: true });
        return;
      }
      chunks.push(c);
    });
    req.on('end', () => { if (!done) { done = true; resolve({ text: Buffer.concat(chunks).toString('utf8') }); } });
    req.on('error', (e) => { if (!done) { done = true; reject(e); } });
  });
}

// The address a request's rate limit is counted for. Behind `trustProxy`
// reverse proxies the peer is the nearest proxy, and each proxy appends the
// address it saw to X-Forwarded-For: the client is the entry that many steps
// from the end (entries further left are the client's own say).
export function clientAddress(req, trustProxy) {
  const peer = req.socket.remoteAddress ?? '';
  if (!trustProxy) return peer;
  const header = req.headers['x-forwarded-for'];
  const hops = (typeof header === 'string' ? header.split(',') : []).map((a) => a.trim()).filter(Boolean);
  const chain = [...hops, peer];
  return chain[Math.max(0, chain.length - 1 - trustProxy)];
}

// A client on this machine (loopback): local play, or a proxy here that
// TRUST_PROXY does not name.
const LOOPBACK = /^(127\.|::1$|::ffff:127\.)/;

// endSessions(tokenHash): ends the game-server connections opened with a token.
// signups: the count of new accounts per address (ratelimit.js's SignupLimit).
export function createRestHandler({ accounts, config, log, verifyFacebook, limiter, stats, signups, wheel, shop, endSessions = () => {} }) {
  const gate = new HashGate({ concurrency: config.hashConcurrency, waitMs: config.hashWaitMs });
  // Signing in with an unknown address costs as much as with a known one, so
  // the answer time does not tell which addresses have accounts.
  const dummyHash = hashPassword('not-a-password', config.scryptN);

  const withUser = (req) => accounts.userByToken(bearer(req));

  // Whether the client's address may make one more account now (and counts
  // it). Addresses of this machine are not limited: every local player has one.
  const mayMakeAccount = async (req) => {
    if (config.signupLimit === 0) return true;
    const address = clientAddress(req, config.trustProxy);
    if (LOOPBACK.test(address)) return true;
    if (await signups.take(address)) return true;
    log.info('sign-up refused: too many new accounts from the address');
    return false;
  };

  // A guest: `social_id` names the account, `access_token` is the device's
  // secret for it (random, at least 128 bits as text).
  const guestSignIn = async (req, u) => {
    if (typeof u.social_id !== 'string' || !/^[A-Za-z0-9_-]{16,64}$/.test(u.social_id) ||
        typeof u.access_token !== 'string' || !/^[A-Za-z0-9_-]{32,256}$/.test(u.access_token) ||
        !optText(u.devise_id, 128) || !optText(u.devise_type, 32) || !optText(u.nick_name, 256)) {
      return REASONS.badInput();
    }
    if (!(await accounts.guestKnown(u.social_id)) && !(await mayMakeAccount(req))) return REASONS.tooManyAccounts();
    const s = await accounts.guestSignIn({
      guestId: u.social_id,
      secret: u.access_token,
      nickName: cleanNick(u.nick_name) ?? 'Guest',
      deviseId: u.devise_id ?? '',
      deviseType: u.devise_type ?? '',
    });
    if (s.error) {
      log.info('guest sign-in refused', { why: s.error });
      return REASONS.guestFailed();
    }
    log.info('signed in', { user: s.user.id, via: 'guest' });
    return ok({ token: s.token, user: userRecord(s.user) });
  };

  const routes = {
    'POST users/auth/sign_up': async (req, body) => {
      const u = body.user;
      if (!isObj(u)) return REASONS.badInput();
      if (!validEmail(u.email)) return REASONS.invalidEmail();
      if (!validPassword(u.password)) return REASONS.shortPassword();
      const nick = cleanNick(u.nick_name);
      if (!nick) return REASONS.badNick();
      if (await accounts.findByEmail(u.email)) return REASONS.emailTaken();
      if (!(await mayMakeAccount(req))) return REASONS.tooManyAccounts();
      const passwordHash = await gate.run(() => hashPassword(u.password, config.scryptN));
      const made = await accounts.signUp({ email: u.email, passwordHash, nickName: nick });
      if (!made) return REASONS.emailTaken();
      log.info('account created', { user: made.user.id });
      return ok({ token: made.token, user: userRecord(made.user) });
    },

    'POST users/auth/sign_in': async (req, body) => {
      const u = body.user;
      if (!isObj(u) || typeof u.email !== 'string' || typeof u.password !== 'string' || u.password.length > 1024) {
        return REASONS.wrongLogin();
      }
      const user = CONTROL.test(u.email) ? undefined : await accounts.findByEmail(u.email);
      const stored = user?.password_hash ?? (await dummyHash);
      const good = await gate.run(() => verifyPassword(u.password, stored));
      if (!user || !user.password_hash || !good) {
        log.info('sign-in refused', { user: user?.id ?? null });
        return REASONS.wrongLogin();
      }
      const s = await accounts.signIn(user);
      log.info('signed in', { user: user.id });
      return ok({ token: s.token, user: userRecord(s.user) });
    },

    'POST users/auth/social_sign_in': async (req, body) => {
      const u = body.user;
      if (!isObj(u)) return REASONS.badInput();
      if (u.social_type === 'guest') return guestSignIn(req, u);
      if (u.social_type !== 'facebook') return REASONS.noSocial();
      if (typeof u.access_token !== 'string' || u.access_token.length < 1 || u.access_token.length > 4096 ||
          typeof u.social_id !== 'string' || !/^[A-Za-z0-9_-]{1,64}$/.test(u.social_id) ||
          !optText(u.devise_id, 128) || !optText(u.devise_type, 32) || !optText(u.email, 254) || !optText(u.nick_name, 256)) {
        return REASONS.badInput();
      }
      const check = await verifyFacebook(u.access_token, u.social_id);
      if (!check.ok) {
        log.info('social sign-in refused', { social_id: u.social_id, why: check.why });
        return REASONS.fbFailed();
      }
      // the address the Graph gives for this token, never the client's say
      const s = await accounts.socialSignIn({
        socialType: 'facebook',
        socialId: u.social_id,
        email: validEmail(check.email) ? check.email : null,
        nickName: cleanNick(u.nick_name) ?? nickFrom(check.name) ?? 'Player',
        deviseId: u.devise_id ?? '',
        deviseType: u.devise_type ?? '',
      });
      log.info('signed in', { user: s.user.id, via: 'facebook' });
      return ok({ token: s.token, user: userRecord(s.user) });
    },

    // A forgotten password: the one-time code the server's operator made
    // (npm run reset-password -- EMAIL) and a new password; answered like a
    // sign-in. Every other session of the account ends.
    'POST users/auth/reset_password': async (req, body) => {
      const u = body.user;
      if (!isObj(u) || typeof u.email !== 'string' || CONTROL.test(u.email)) return REASONS.badResetCode();
      if (!validPassword(u.password)) return REASONS.shortPassword();
      const code = normalResetCode(u.code);
      if (!validResetCode(code)) return REASONS.badResetCode();
      const passwordHash = await gate.run(() => hashPassword(u.password, config.scryptN));
      const r = await accounts.resetPassword({ email: u.email, code, passwordHash });
      if (r.error) {
        log.info('password reset refused', { user: r.user?.id ?? null });
        return REASONS.badResetCode();
      }
      for (const hash of r.revoked) endSessions(hash);
      log.info('password reset', { user: r.user.id });
      return ok({ token: r.token, user: userRecord(r.user) });
    },

    'GET users/auth/me': async (req) => {
      let user = await withUser(req);
      if (!user) return REASONS.badToken();
      const device = req.headers.deviceid;
      if (typeof device === 'string' && device.length >= 1 && device.length <= 128 && !CONTROL.test(device)) {
        user = await accounts.setDeviceId(user, device);
      }
      return ok({ user: userRecord(user) });
    },

    'PUT users/auth/update_profile': async (req, body) => {
      const user = await withUser(req);
      if (!user) return REASONS.badToken();
      const u = body.user;
      if (!isObj(u)) return REASONS.badInput();
      const change = {};
      if (u.nick_name !== undefined && u.nick_name !== null && u.nick_name !== '') {
        change.nickName = cleanNick(u.nick_name);
        if (!change.nickName) return REASONS.badNick();
      }
      if (u.avatar !== undefined && u.avatar !== null && u.avatar !== '') {
        if (typeof u.avatar !== 'string' || !/^(fb|[0-9]{1,4})$/.test(u.avatar)) return REASONS.badInput();
        change.avatar = u.avatar === 'fb' ? 'fb' : String(Number(u.avatar));
      }
      // A total is 64-bit on the client; here every whole number up to
      // 2^53 - 1 is exact, far beyond any balance a player reaches.
      if (u.coins !== undefined && u.coins !== null) {
        if (typeof u.coins !== 'string' || !/^[0-9]{1,16}$/.test(u.coins) || Number(u.coins) > Number.MAX_SAFE_INTEGER) {
          return REASONS.badInput();
        }
        change.coins = Number(u.coins);
      }
      const r = await accounts.updateProfile(user.id, change);
      if (r.error === 'coins_increase') {
        log.info('coins increase refused', { user: user.id });
        return REASONS.coinsUp();
      }
      if (r.error === 'coins_unknown_price') {
        log.info('coins change by an unknown price refused', { user: user.id });
        return REASONS.coinsPrice();
      }
      if (r.error) return REASONS.badToken();
      log.info('profile updated', { user: user.id, fields: Object.keys(change).join(',') || 'none' });
      return ok({ user: userRecord(r.user) });
    },

    // The wheel as the client draws it: sectors in order, the paid turn's
    // price and the seconds until the next free turn (0: it is ready).
    'GET users/wheel': async (req) => {
      const user = await withUser(req);
      if (!user) return REASONS.badToken();
      const s = await wheel.state(user.id);
      if (s.error) return REASONS.badToken();
      return ok({ wheel: wheelRecord(s.nextFreeInMs) });
    },

    // One turn: {"turn":"free"} or {"turn":"paid"}. The sector drawn, its
    // reward and the balance after it (a paid turn's price taken).
    'POST users/wheel/spin': async (req, body) => {
      const user = await withUser(req);
      if (!user) return REASONS.badToken();
      if (body.turn !== 'free' && body.turn !== 'paid') return REASONS.badInput();
      const r = await wheel.spin(user.id, { paid: body.turn === 'paid' });
      if (r.error === 'free_turn_not_ready') return REASONS.freeTurnNotReady();
      if (r.error === 'not_enough_coins') return REASONS.notEnoughCoins();
      if (r.error) return REASONS.badToken();
      log.info('wheel turned', { user: user.id, turn: body.turn, sector: r.sector, reward: r.reward });
      return ok({ spin: { sector: r.sector, reward: r.reward }, wheel: wheelRecord(r.nextFreeInMs), user: userRecord(r.user) });
    },

    // The shop's packs this account owns: phrase packs 0-5, emoji packs 1-5.
    'GET users/shop': async (req) => {
      const user = await withUser(req);
      if (!user) return REASONS.badToken();
      return ok({ owned: await shop.owned(user.id) });
    },

    // {"kind":"chat"|"emoji","pack":n}: the price taken and the pack owned, or neither.
    'POST users/shop/buy': async (req, body) => {
      const user = await withUser(req);
      if (!user) return REASONS.badToken();
      const r = await shop.buy(user.id, body.kind, body.pack);
      if (r.error === 'unknown_pack') return REASONS.badInput();
      if (r.error === 'already_owned') return REASONS.alreadyOwned();
      if (r.error === 'not_enough_coins') return REASONS.notEnoughCoins();
      if (r.error) return REASONS.badToken();
      log.info('pack bought', { user: user.id, kind: body.kind, pack: body.pack });
      return ok({ owned: r.owned, user: userRecord(r.user) });
    },

    // Not used by this client version; revokes the token the request carries
    // and ends the game-server connections opened with it.
    'POST users/auth/sign_out': async (req) => {
      const token = bearer(req);
      if (!token || !(await accounts.revokeToken(token))) return REASONS.badToken();
      endSessions(tokenHash(token));
      return ok({ statusCode: 200, success: true, result: true, message: 'Signed out', data: 0 });
    },

    'GET health': async () => {
      const h = await stats.health();
      return h.ok ? ok(h.body) : new Answer(503, h.body);
    },
  };
  const paths = new Set(Object.keys(routes).map((k) => k.split(' ')[1]));

  const send = (res, answer) => {
    const text = answer.status === 200 && !answer.body.error ? encodeSuccess(answer.body) : JSON.stringify(answer.body);
    res.writeHead(answer.status, {
      'Content-Type': 'application/json; charset=utf-8',
      'Content-Length': Buffer.byteLength(text),
      'Cache-Control': 'no-store',
    });
    res.end(text);
  };

  return async function handle(req, res) {
    let answer;
    // An absolute form that is not a valid URL ("GET http://[x/ HTTP/1.1")
    // is the client's fault, as unreadable JSON is.
    let url;
    try {
      url = new URL(req.url, 'http://server');
    } catch {
      url = null;
    }
    const path = url?.pathname.startsWith(PREFIX) ? url.pathname.slice(PREFIX.length) : null;
    try {
      if (!url) {
        answer = fail(400, 'bad_request', 'Invalid request', 400);
      } else if (path === null || !paths.has(path)) {
        answer = fail(404, 'not_found', 'Unknown request', 404);
      } else if (!routes[`${req.method} ${path}`]) {
        answer = fail(405, 'method_not_allowed', 'Unknown request', 405);
      } else if (!(await limiter.take(clientAddress(req, config.trustProxy)))) {
        answer = REASONS.tooMany();
      } else {
        let body = {};
        if (req.method !== 'GET') {
          const read = await readBody(req);
          if (read.tooLarge) {
            res.setHeader('Connection', 'close');
            answer = fail(413, 'body_too_large', 'Request too large', 413);
          } else {
            try {
              body = read.text ? JSON.parse(read.text) : {};
            } catch {
              body = undefined;
            }
            if (!isObj(body)) answer = fail(400, 'bad_json', 'Invalid request', 400);
          }
        }
        if (!answer) answer = await routes[`${req.method} ${path}`](req, body);
      }
    } catch (e) {
      if (e instanceof ServerBusy) {
        log.warn('busy: sign-in refused', { path });
        answer = REASONS.busy();
      } else if (e?.unavailable) {
        // an answer the client shows, not a transport failure
        log.warn('database unreachable: request refused', { path, err: e.message });
        answer = REASONS.storeDown();
      } else {
        log.error('request failed', { path, err: e?.message });
        answer = fail(500, 'server_error', 'Something went wrong, please try again', 500);
      }
    }
    log.debug('request', { method: req.method, path: url?.pathname ?? null, status: answer.status, code: answer.body.error?.code });
    if (!res.headersSent) send(res, answer);
  };
}

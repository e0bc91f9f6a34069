import { createHash, randomBytes, timingSafeEqual } from 'node:crypto';
import { SHOP_PRICES } from './prices.js';

// Account storage: users, social logins, session tokens, over the data-access
// module (db.js), so the same steps run on SQLite and PostgreSQL. Everything
// that changes more than one row runs in one transaction.

const now = () => new Date().toISOString();
export const tokenHash = (token) => createHash('sha256').update(token, 'utf8').digest('hex');

// A token's last use is written at most this often (and a few times within
// a short lifetime), so a busy client does not turn every request into a write.
const TOUCH_EVERY_MS = 60_000;

const USER_BY_TOKEN = `SELECT u.*, t.last_used_at AS token_used_at FROM tokens t JOIN users u ON u.id = t.user_id
                       WHERE t.token_hash = ? AND t.revoked_at IS NULL AND t.last_used_at > ?`;

// A forgotten password is reset with a one-time code that the server's
// operator makes (scripts/reset-password.js) and hands to the player: 12
// letters of an alphabet without look-alikes (60 random bits), kept only as
// a hash, good for RESET_TTL_MS and one use, void after RESET_ATTEMPTS
// wrong tries. One code per account; a new one replaces the old.
const RESET_ALPHABET = '23456789ABCDEFGHJKLMNPQRSTUVWXYZ';
export const RESET_CODE_LENGTH = 12;
export const RESET_TTL_MS = 30 * 60_000;
export const RESET_ATTEMPTS = 5;
// Spaces, dashes and lower case as a person may type them.
export const normalResetCode = (text) => (typeof text === 'string' ? text.replace(/[\s-]/g, '').toUpperCase() : '');
const RESET_PATTERN = new RegExp(`^[${RESET_ALPHABET}]{${RESET_CODE_LENGTH}}$`);
export const validResetCode = (code) => RESET_PATTERN.test(code);
// XXXX-XXXX-XXXX, easier to read out.
export const showResetCode = (code) => code.match(/.{1,4}/g).join('-');

// tokenTtlMs: a token unused for this long no longer signs in.
export function createAccounts(db, { initialCoins, tokenTtlMs }) {
  const byId = (ex, id) => ex.get('SELECT * FROM users WHERE id = ?', [id]);
  // Addresses are matched without regard to case; both engines index lower(email).
  const byEmail = (ex, email) => ex.get('SELECT * FROM users WHERE lower(email) = lower(?)', [email]);
  const cutoff = () => new Date(Date.now() - tokenTtlMs).toISOString();
  const touchEvery = Math.min(TOUCH_EVERY_MS, tokenTtlMs / 4);

  const createUser = async (tx, { email = null, passwordHash = null, nickName, deviseId = '', deviseType = '' }) => {
    const t = now();
    const { rows } = await tx.run(
      `INSERT INTO users (email, password_hash, nick_name, avatar, coins, devise_id, devise_type, created_at, updated_at)
       VALUES (?, ?, ?, '0', ?, ?, ?, ?, ?) RETURNING *`,
      [email, passwordHash, nickName, initialCoins, deviseId, deviseType, t, t],
    );
    return rows[0];
  };

  // 256 random bits; only the hash is kept, so a copy of the database does
  // not let anyone sign in. The user's expired and revoked tokens go with it.
  const issueToken = async (tx, userId) => {
    const token = randomBytes(32).toString('base64url');
    const t = now();
    await tx.run('DELETE FROM tokens WHERE user_id = ? AND (revoked_at IS NOT NULL OR last_used_at <= ?)', [userId, cutoff()]);
    await tx.run('INSERT INTO tokens (token_hash, user_id, created_at, last_used_at) VALUES (?, ?, ?, ?)', [tokenHash(token), userId, t, t]);
    return token;
  };

  const linkLogin = (tx, socialType, socialId, userId) => tx.run(
    'INSERT INTO social_logins (social_type, social_id, user_id, created_at) VALUES (?, ?, ?, ?)',
    [socialType, socialId, userId, now()],
  );

  const setDevice = async (tx, user, deviseId, deviseType) => {
    if (!deviseId && !deviseType) return user;
    const { rows } = await tx.run('UPDATE users SET devise_id = ?, devise_type = ?, updated_at = ? WHERE id = ? RETURNING *',
      [deviseId || user.devise_id, deviseType || user.devise_type, now(), user.id]);
    return rows[0];
  };

  // Two first sign-ins of one social login racing (or taking one free
  // address) meet at a unique key: the loser runs again and finds what the
  // winner made.
  const retryOnRace = async (fn) => {
    for (let attempt = 1; ; attempt++) {
      try {
        return await db.transaction(fn);
      } catch (e) {
        if (!db.isUniqueViolation(e) || attempt >= 3) throw e;
      }
    }
  };

  return {
    getUser: (id) => byId(db, id),
    findByEmail: (email) => byEmail(db, email),

    // Returns null when the e-mail is taken (the unique index decides, so two
    // sign-ups racing for one address cannot both win).
    signUp: async ({ email, passwordHash, nickName }) => {
      try {
        return await db.transaction(async (tx) => {
          if (await byEmail(tx, email)) return null;
          const user = await createUser(tx, { email, passwordHash, nickName });
          return { user, token: await issueToken(tx, user.id) };
        });
      } catch (e) {
        if (db.isUniqueViolation(e)) return null;
        throw e;
      }
    },

    signIn: async (user) => ({ user, token: await db.transaction((tx) => issueToken(tx, user.id)) }),

    // email: the address the provider confirmed for this login, or null.
    socialSignIn: ({ socialType, socialId, email, nickName, deviseId, deviseType }) => retryOnRace(async (tx) => {
      let user = await tx.get(`SELECT u.* FROM social_logins s JOIN users u ON u.id = s.user_id
                               WHERE s.social_type = ? AND s.social_id = ?`, [socialType, socialId]);
      if (!user) {
        // The address is kept only if no account has it: linking to an
        // existing account by address would hand that account to whoever
        // controls the provider's record.
        const free = email && !(await byEmail(tx, email)) ? email : null;
        user = await createUser(tx, { email: free, nickName, deviseId, deviseType });
        await linkLogin(tx, socialType, socialId, user.id);
      } else {
        user = await setDevice(tx, user, deviseId, deviseType);
      }
      return { user, token: await issueToken(tx, user.id) };
    }),

    // Whether a guest id already names an account (its sign-in makes none).
    guestKnown: async (guestId) => Boolean(await db.get(
      "SELECT 1 AS known FROM social_logins WHERE social_type = 'guest' AND social_id = ?", [guestId],
    )),

    // A guest account is bound to a secret made on the player's device; only
    // its hash is kept. The first sign-in with an unknown id makes the
    // account, later ones must bring the same secret (compared in constant
    // time). Two first sign-ins racing with one id make one account: the
    // second is then checked against the first one's secret.
    guestSignIn: ({ guestId, secret, nickName, deviseId, deviseType }) => {
      const hash = tokenHash(secret);
      return retryOnRace(async (tx) => {
        const known = await tx.get(`SELECT s.user_id, g.secret_hash FROM social_logins s
                                    JOIN guest_secrets g ON g.guest_id = s.social_id
                                    WHERE s.social_type = 'guest' AND s.social_id = ?`, [guestId]);
        if (known) {
          const a = Buffer.from(known.secret_hash, 'hex');
          const b = Buffer.from(hash, 'hex');
          if (a.length !== b.length || !timingSafeEqual(a, b)) return { error: 'guest_secret' };
          const user = await setDevice(tx, await byId(tx, known.user_id), deviseId, deviseType);
          return { user, token: await issueToken(tx, user.id) };
        }
        const user = await createUser(tx, { nickName, deviseId, deviseType });
        await linkLogin(tx, 'guest', guestId, user.id);
        await tx.run('INSERT INTO guest_secrets (guest_id, secret_hash) VALUES (?, ?)', [guestId, hash]);
        return { user, token: await issueToken(tx, user.id) };
      });
    },

    // The token's user, or null when it is unknown, revoked or expired. Using
    // a token keeps it alive.
    userByToken: async (token) => {
      if (typeof token !== 'string' || !token) return null;
      const hash = tokenHash(token);
      const row = await db.get(USER_BY_TOKEN, [hash, cutoff()]);
      if (!row) return null;
      const { token_used_at: used, ...user } = row;
      if (Date.now() - Date.parse(used) >= touchEvery) {
        const t = now();
        await db.run('UPDATE tokens SET last_used_at = ? WHERE token_hash = ? AND last_used_at < ?', [t, hash, t]);
      }
      return user;
    },

    // True when the token was live and is now revoked.
    revokeToken: async (token) => (await db.run(
      'UPDATE tokens SET revoked_at = ? WHERE token_hash = ? AND revoked_at IS NULL AND last_used_at > ?',
      [now(), tokenHash(token), cutoff()],
    )).changes > 0,

    // A new one-time code for the e-mail account with this address (one
    // that has a password), or null when there is none.
    issuePasswordReset: (email) => db.transaction(async (tx) => {
      const user = await byEmail(tx, email);
      if (!user || !user.password_hash) return null;
      // 32 letters: the low five bits of each random byte pick one evenly.
      const code = [...randomBytes(RESET_CODE_LENGTH)].map((b) => RESET_ALPHABET[b & 31]).join('');
      const expiresAt = new Date(Date.now() + RESET_TTL_MS).toISOString();
      await tx.run('DELETE FROM password_resets WHERE user_id = ?', [user.id]);
      await tx.run('INSERT INTO password_resets (user_id, code_hash, expires_at) VALUES (?, ?, ?)',
        [user.id, tokenHash(code), expiresAt]);
      return { user, code, expiresAt };
    }),

    // Sets a new password with a one-time code: every live token of the
    // account is revoked (their hashes are returned, so their game-server
    // connections can be ended) and a new one issued. A wrong, used or
    // expired code is { error } and counts against the code.
    resetPassword: ({ email, code, passwordHash }) => db.transaction(async (tx) => {
      const user = await byEmail(tx, email);
      const reset = user && await tx.get(`SELECT * FROM password_resets WHERE user_id = ?${tx.forUpdate}`, [user.id]);
      if (!reset) return { error: 'reset_code' };
      const a = Buffer.from(reset.code_hash, 'hex');
      const b = Buffer.from(tokenHash(code), 'hex');
      const expired = new Date(reset.expires_at).getTime() <= Date.now();
      if (expired || a.length !== b.length || !timingSafeEqual(a, b)) {
        if (expired || reset.attempts + 1 >= RESET_ATTEMPTS) {
          await tx.run('DELETE FROM password_resets WHERE user_id = ?', [user.id]);
        } else {
          await tx.run('UPDATE password_resets SET attempts = attempts + 1 WHERE user_id = ?', [user.id]);
        }
        return { error: 'reset_code', user };
      }
      await tx.run('DELETE FROM password_resets WHERE user_id = ?', [user.id]);
      const revoked = (await tx.query('SELECT token_hash FROM tokens WHERE user_id = ? AND revoked_at IS NULL', [user.id]))
        .map((r) => r.token_hash);
      const t = now();
      await tx.run('UPDATE tokens SET revoked_at = ? WHERE user_id = ? AND revoked_at IS NULL', [t, user.id]);
      const { rows } = await tx.run('UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ? RETURNING *',
        [passwordHash, t, user.id]);
      return { user: rows[0], token: await issueToken(tx, user.id), revoked };
    }),

    // Forgets every expired or revoked token; run at start and now and then.
    sweepTokens: async () => (await db.run('DELETE FROM tokens WHERE revoked_at IS NOT NULL OR last_used_at <= ?', [cutoff()])).changes,

    setDeviceId: async (user, deviceId) => {
      if (deviceId === user.devise_id) return user;
      const { rows } = await db.run('UPDATE users SET devise_id = ?, updated_at = ? WHERE id = ? RETURNING *', [deviceId, now(), user.id]);
      return rows[0];
    },

    // Coins may only go down here, and only by the price of something sold
    // (a purchase); the whole change is refused otherwise. The row is locked
    // from the read to the write, so a prize credited meanwhile is not
    // overwritten by a stale balance.
    updateProfile: (userId, { nickName, avatar, coins }) => db.transaction(async (tx) => {
      const user = await tx.get(`SELECT * FROM users WHERE id = ?${tx.forUpdate}`, [userId]);
      if (!user) return { error: 'no_user' };
      if (coins !== undefined && coins > user.coins) return { error: 'coins_increase' };
      if (coins !== undefined && coins < user.coins && !SHOP_PRICES.has(user.coins - coins)) {
        return { error: 'coins_unknown_price' };
      }
      const { rows } = await tx.run('UPDATE users SET nick_name = ?, avatar = ?, coins = ?, updated_at = ? WHERE id = ? RETURNING *',
        [nickName ?? user.nick_name, avatar ?? user.avatar, coins ?? user.coins, now(), userId]);
      return { user: rows[0] };
    }),
  };
}

// The response user record, every member with the JSON type the client maps.
export function userRecord(u) {
  return {
    id: u.id,
    email: u.email ?? '',
    devise_id: u.devise_id ?? '',
    devise_type: u.devise_type ?? '',
    image: { url: null },
    nick_name: u.nick_name,
    admin: false,
    notification_toogle: true,
    lat: null,
    lng: null,
    is_delete: false,
    created_at: u.created_at,
    updated_at: u.updated_at,
    coins: u.coins,
    total_earning: u.total_earning,
    avatar: String(u.avatar),
    game_played: u.game_played,
    two_player_wins: u.two_player_wins,
    four_player_wins: u.four_player_wins,
  };
}

// What other members see of a player in a room list. The e-mail stays empty:
// room members are strangers, and the client does not read it.
export function playerDetail(u) {
  return {
    id: u.id,
    email: '',
    nick_name: u.nick_name,
    coins: u.coins,
    total_earning: u.total_earning,
    avatar: String(u.avatar),
    game_played: u.game_played,
    two_player_wins: u.two_player_wins,
    four_player_wins: u.four_player_wins,
  };
}

import { createHash, randomBytes, timingSafeEqual } from 'node:crypto';
import { SHOP_PRICES } from './prices.js';

// Account storage: users, social logins, session tokens. Everything that
// changes more than one row runs in a transaction.

const now = () => new Date().toISOString();
const tokenHash = (token) => createHash('sha256').update(token, 'utf8').digest('hex');

export function createAccounts(db, { initialCoins }) {
  const q = {
    byId: db.prepare('SELECT * FROM users WHERE id = ?'),
    byEmail: db.prepare('SELECT * FROM users WHERE email = ?'),
    insertUser: db.prepare(`INSERT INTO users (email, password_hash, nick_name, avatar, coins, devise_id, devise_type, created_at, updated_at)
                            VALUES (@email, @password_hash, @nick_name, '0', @coins, @devise_id, @devise_type, @t, @t)`),
    bySocial: db.prepare(`SELECT u.* FROM social_logins s JOIN users u ON u.id = s.user_id
                          WHERE s.social_type = ? AND s.social_id = ?`),
    insertSocial: db.prepare('INSERT INTO social_logins (social_type, social_id, user_id, created_at) VALUES (?, ?, ?, ?)'),
    insertToken: db.prepare('INSERT INTO tokens (token_hash, user_id, created_at) VALUES (?, ?, ?)'),
    userByToken: db.prepare(`SELECT u.* FROM tokens t JOIN users u ON u.id = t.user_id
                             WHERE t.token_hash = ? AND t.revoked_at IS NULL`),
    revokeToken: db.prepare('UPDATE tokens SET revoked_at = ? WHERE token_hash = ? AND revoked_at IS NULL'),
    setDevice: db.prepare('UPDATE users SET devise_id = ?, devise_type = ?, updated_at = ? WHERE id = ?'),
    guestById: db.prepare(`SELECT s.user_id, g.secret_hash FROM social_logins s
                           JOIN guest_secrets g ON g.guest_id = s.social_id
                           WHERE s.social_type = 'guest' AND s.social_id = ?`),
    insertGuest: db.prepare('INSERT INTO guest_secrets (guest_id, secret_hash) VALUES (?, ?)'),
    setProfile: db.prepare(`UPDATE users SET nick_name = @nick_name, avatar = @avatar, coins = @coins, updated_at = @t
                            WHERE id = @id`),
  };

  const createUser = ({ email = null, passwordHash = null, nickName, deviseId = '', deviseType = '' }) => {
    const info = q.insertUser.run({
      email, password_hash: passwordHash, nick_name: nickName, coins: initialCoins,
      devise_id: deviseId, devise_type: deviseType, t: now(),
    });
    return q.byId.get(info.lastInsertRowid);
  };

  // 256 random bits; only the hash is kept, so a copy of the database does
  // not let anyone sign in.
  const issueToken = (userId) => {
    const token = randomBytes(32).toString('base64url');
    q.insertToken.run(tokenHash(token), userId, now());
    return token;
  };

  return {
    getUser: (id) => q.byId.get(id),
    findByEmail: (email) => q.byEmail.get(email),

    // Returns null when the e-mail is taken (the unique index decides, so two
    // sign-ups racing for one address cannot both win).
    signUp: db.transaction(({ email, passwordHash, nickName }) => {
      if (q.byEmail.get(email)) return null;
      const user = createUser({ email, passwordHash, nickName });
      return { user, token: issueToken(user.id) };
    }),

    signIn: (user) => ({ user, token: issueToken(user.id) }),

    socialSignIn: db.transaction(({ socialType, socialId, email, nickName, deviseId, deviseType }) => {
      let user = q.bySocial.get(socialType, socialId);
      if (!user) {
        // An e-mail the provider hands over is kept only if no account has it:
        // linking to an existing account on an unverified address would let
        // anyone take that account over.
        const free = email && !q.byEmail.get(email) ? email : null;
        user = createUser({ email: free, nickName, deviseId, deviseType });
        q.insertSocial.run(socialType, socialId, user.id, now());
      } else if (deviseId || deviseType) {
        q.setDevice.run(deviseId || user.devise_id, deviseType || user.devise_type, now(), user.id);
        user = q.byId.get(user.id);
      }
      return { user, token: issueToken(user.id) };
    }),

    // A guest account is bound to a secret made on the player's device; only
    // its hash is kept. The first sign-in with an unknown id makes the
    // account, later ones must bring the same secret.
    guestSignIn: db.transaction(({ guestId, secret, nickName, deviseId, deviseType }) => {
      const hash = tokenHash(secret);
      const known = q.guestById.get(guestId);
      if (known) {
        const a = Buffer.from(known.secret_hash, 'hex');
        const b = Buffer.from(hash, 'hex');
        if (a.length !== b.length || !timingSafeEqual(a, b)) return { error: 'guest_secret' };
        let user = q.byId.get(known.user_id);
        if (deviseId || deviseType) {
          q.setDevice.run(deviseId || user.devise_id, deviseType || user.devise_type, now(), user.id);
          user = q.byId.get(user.id);
        }
        return { user, token: issueToken(user.id) };
      }
      const user = createUser({ nickName, deviseId, deviseType });
      q.insertSocial.run('guest', guestId, user.id, now());
      q.insertGuest.run(guestId, hash);
      return { user, token: issueToken(user.id) };
    }),

    userByToken: (token) => (typeof token === 'string' && token ? q.userByToken.get(tokenHash(token)) ?? null : null),
    revokeToken: (token) => q.revokeToken.run(now(), tokenHash(token)).changes > 0,

    setDeviceId: (user, deviceId) => {
      if (deviceId === user.devise_id) return user;
      q.setDevice.run(deviceId, user.devise_type, now(), user.id);
      return q.byId.get(user.id);
    },

    // Coins may only go down here, and only by the price of something sold
    // (a purchase); the whole change is refused otherwise. Read and write
    // share one transaction so a concurrent prize credit is not overwritten
    // by a stale balance.
    updateProfile: db.transaction((userId, { nickName, avatar, coins }) => {
      const user = q.byId.get(userId);
      if (!user) return { error: 'no_user' };
      if (coins !== undefined && coins > user.coins) return { error: 'coins_increase' };
      if (coins !== undefined && coins < user.coins && !SHOP_PRICES.has(user.coins - coins)) {
        return { error: 'coins_unknown_price' };
      }
      q.setProfile.run({
        id: userId,
        nick_name: nickName ?? user.nick_name,
        avatar: avatar ?? user.avatar,
        coins: coins ?? user.coins,
        t: now(),
      });
      return { user: q.byId.get(userId) };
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

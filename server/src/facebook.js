// Checks a Facebook access token with the Graph API: the token must be valid,
// belong to the social id the client names, and (when the app id is known)
// have been issued to this app. The app token goes in a header, never in a
// URL, so no proxy or access log sees it.

const TIMEOUT_MS = 5000;

async function graphGet(url, bearer) {
  const res = await fetch(url, {
    headers: { Authorization: `Bearer ${bearer}`, Accept: 'application/json' },
    signal: AbortSignal.timeout(TIMEOUT_MS),
    redirect: 'error',
  });
  if (!res.ok) return null;
  return res.json();
}

// Resolves to { ok: true, name } or { ok: false, why } (why is safe to log).
export function createFacebookVerifier({ graphUrl, appToken, appId }) {
  return async function verify(accessToken, socialId) {
    if (!graphUrl || !appToken) return { ok: false, why: 'not_configured' };
    let info;
    try {
      const body = await graphGet(`${graphUrl}/debug_token?input_token=${encodeURIComponent(accessToken)}`, appToken);
      info = body?.data;
    } catch {
      return { ok: false, why: 'graph_unreachable' };
    }
    if (!info || info.is_valid !== true) return { ok: false, why: 'token_invalid' };
    if (String(info.user_id ?? '') !== socialId) return { ok: false, why: 'user_mismatch' };
    if (appId && String(info.app_id ?? '') !== appId) return { ok: false, why: 'app_mismatch' };
    // the name only seeds the nick name of a new account; failing to get it
    // is not a reason to refuse the login
    let name = '';
    try {
      const me = await graphGet(`${graphUrl}/me?fields=name`, accessToken);
      if (typeof me?.name === 'string') name = me.name;
    } catch { /* keep the default */ }
    return { ok: true, name };
  };
}

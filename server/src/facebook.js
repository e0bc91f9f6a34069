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

// Resolves to { ok: true, name, email } or { ok: false, why } (why is safe to
// log). email is the address the Graph holds for the token's user, '' when it
// gives none; an address the client sends is never taken in its place.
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
    // the name only seeds the nick name of a new account and the e-mail is
    // optional; failing to get them is not a reason to refuse the login
    let name = '';
    let email = '';
    try {
      const me = await graphGet(`${graphUrl}/me?fields=name,email`, accessToken);
      if (String(me?.id ?? socialId) === socialId) {
        if (typeof me?.name === 'string') name = me.name;
        if (typeof me?.email === 'string') email = me.email;
      }
    } catch { /* keep the defaults */ }
    return { ok: true, name, email };
  };
}

// A small client for Spotify's Web API. Every call answers a plain object and
// never throws:
//   { status, body, kind, retryAfter, error }
// `status` is 0 when nothing came back (`error` then says why); `body` is the
// parsed JSON, the plain text, or null; `kind` is classify()'s verdict.
import { classify } from './refusals.js';

// Spotify sends Retry-After in seconds; when a browser hides it from the page
// this is how long the page waits instead.
const UNREADABLE_RETRY_AFTER = 30;

// `onUnauthorized()` may answer a new token (or null) when Spotify answers 401:
// the request is then sent once more with it.
export function createWebApi({ baseUrl, fetch, getToken, onUnauthorized }) {
  let base = null;
  try {
    const url = new URL(baseUrl);
    if (url.protocol === 'https:' || url.protocol === 'http:') base = url;
  } catch {
    base = null;
  }
  const root = base ? base.href.replace(/\/+$/, '') : '';

  function urlFor(path, query) {
    const url = new URL(root + path);
    for (const [key, value] of Object.entries(query ?? {})) {
      if (value !== undefined && value !== null) url.searchParams.set(key, String(value));
    }
    return url.href;
  }

  async function send(method, url, options = {}) {
    const answer = await sendOnce(method, url, options);
    if (answer.status !== 401 || !onUnauthorized) return answer;
    const token = await onUnauthorized();
    return token ? sendOnce(method, url, options) : answer;
  }

  async function sendOnce(method, url, { body, contentType = true } = {}) {
    const headers = { Authorization: `Bearer ${getToken()}` };
    if (contentType) headers['Content-Type'] = 'application/json';
    let response;
    try {
      response = await fetch(url, {
        method,
        headers,
        body: body === undefined ? undefined : JSON.stringify(body),
      });
    } catch (error) {
      return { status: 0, body: null, kind: 'network', retryAfter: null, error };
    }
    let parsed = null;
    try {
      const text = await response.text();
      if (text !== '') {
        try {
          parsed = JSON.parse(text);
        } catch {
          parsed = text;
        }
      }
    } catch (error) {
      return { status: 0, body: null, kind: 'network', retryAfter: null, error };
    }
    const retryAfter =
      response.status === 429
        ? (response.headers.get('Retry-After') ?? String(UNREADABLE_RETRY_AFTER))
        : null;
    return {
      status: response.status,
      body: parsed,
      kind: classify(response.status, parsed),
      retryAfter,
      error: null,
    };
  }

  return {
    // True when the configured address can be used at all.
    usable: base !== null,

    request(method, path, options = {}) {
      if (!base) {
        const error = new Error('CORVANE_SPOTIFY_API_URL no es una dirección http(s) válida');
        return Promise.resolve({ status: 0, body: null, kind: 'network', retryAfter: null, error });
      }
      return send(method, urlFor(path, options.query), options);
    },

    // Follows a `next` link of a paged answer. The bearer token goes only to
    // the configured Web API: a link that points anywhere else is not followed.
    follow(next, options = {}) {
      if (!base || !sameApi(next)) {
        const error = new Error('next link outside the Web API');
        return Promise.resolve({ status: 0, body: null, kind: 'network', retryAfter: null, error });
      }
      return send('GET', next, options);
    },

    sameApi,
  };

  function sameApi(link) {
    try {
      const url = new URL(link);
      return (
        url.origin === base.origin &&
        url.pathname.startsWith(base.pathname.replace(/\/+$/, '') + '/')
      );
    } catch {
      return false;
    }
  }
}

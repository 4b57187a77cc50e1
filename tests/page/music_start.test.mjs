// The music part as the page makes it once it has come after the first
// drawing: the panel and the soundtrack (startMusic.js), behind the stand-in
// the timer's presses reach before then (ground/later.js).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { laterPart, standIn } from '../../page/src/ground/later.js';
import { startMusic } from '../../page/src/soundtrack/startMusic.js';
import { NOTE_SIGNED_OUT } from '../../page/src/soundtrack/rules.js';
import { fakeEnv, flush } from './music_fakes.mjs';

const PLAYLIST = { id: 'pl1', name: 'Entreno' };

// The page's soundtrack stand-in over a music part whose import the test lets
// finish (`arrive()`).
function pagePart(env) {
  let arrive;
  const part = laterPart(() => new Promise((resolve) => (arrive = resolve)), { soon: () => {} });
  const made = {};
  const soundtrack = standIn(
    part,
    () => {
      const { music, soundtrack: real } = startMusic({
        env,
        setSettings: () => {},
        notes: env.notes,
        storage: env.storage,
        console: env.console,
      });
      made.music = music;
      return real;
    },
    { queued: ['play', 'pause', 'reset', 'tick'] },
  );
  return { soundtrack, made, arrive: () => arrive({}) };
}

test('a Play kept before the music part came starts the playlist of a signed-in page', async () => {
  const env = fakeEnv({
    routes: { 'PUT /v1/me/player/play': { status: 204 } },
    stored: {
      spotify_token_data: JSON.stringify({
        access_token: 'tok',
        expires_at: 1_700_000_000_000 + 3_600_000,
      }),
    },
  });
  const { soundtrack, made, arrive } = pagePart(env);
  soundtrack.play(true, PLAYLIST);
  arrive();
  await soundtrack.ready;
  await flush();
  assert.equal(made.music.session.token, 'tok');
  assert.deepEqual(env.told(), [], `no note: ${env.told()}`);
  const starts = env.api.seen('PUT', '/v1/me/player/play');
  assert.equal(starts.length, 1);
  assert.equal(starts[0].body.context_uri, 'spotify:playlist:pl1');
});

test('signed out, the kept Play says so once, as it would have after the part came', async () => {
  const env = fakeEnv();
  const { soundtrack, arrive } = pagePart(env);
  soundtrack.play(true, PLAYLIST);
  arrive();
  await soundtrack.ready;
  await flush();
  assert.deepEqual(env.told(), [NOTE_SIGNED_OUT]);
  assert.deepEqual(env.api.seen('PUT', '/v1/me/player/play'), []);
});

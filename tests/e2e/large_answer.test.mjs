// Answers of several MB (the coach's synthesised phrases) take their own way
// back to the page: they must arrive whole, in order, beside small answers
// running at the same time, and the bridge must go on answering afterwards.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './lib/app.mjs';

// In the page: asks for `phrases` and, alongside, `smallCalls` greetings; checks
// each WAV (base64url) in the page so that only a summary crosses WebDriver.
const SPEAK_AND_CHECK = `
const [phrases, smallCalls] = arguments;
const done = arguments[arguments.length - 1];
const invoke = window.__corvane.invoke;
const wav = (text) => {
  const bin = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const word = (at) => bin.charCodeAt(at) | (bin.charCodeAt(at + 1) << 8) | (bin.charCodeAt(at + 2) << 16) | (bin.charCodeAt(at + 3) << 24);
  return { riff: bin.slice(0, 4), wave: bin.slice(8, 12), sizeMatches: word(4) === bin.length - 8, bytes: bin.length };
};
Promise.all([
  invoke('speak_phrases', { phrases, voice: 'es', rate: 175 }),
  Promise.all(Array.from({ length: smallCalls }, (_, i) => invoke('greet', { name: 'n' + i }))),
]).then(([answer, greetings]) => {
  const files = answer.map(wav);
  done({
    chars: answer.reduce((sum, text) => sum + text.length, 0),
    files: files.map(({ riff, wave, sizeMatches }) => riff + wave + (sizeMatches ? ' whole' : ' cut')),
    longerForLongerText: files[files.length - 1].bytes > files[0].bytes,
    greetings,
  });
}, (e) => done({ error: String(e) }));`;

describe('large answers', () => {
  let app;

  before(async () => {
    app = await startApp();
  });

  after(async () => {
    await app?.stop();
  });

  test('several MB of synthesised phrases arrive whole, in order, beside small calls', async () => {
    // The last phrase is the longest: its file must be the largest, which a
    // mixed-up order would break.
    const phrases = [
      'Uno.',
      ...Array.from({ length: 10 }, (_, i) => `Ciclo ${i + 2} de 12. Sigue así.`),
      'Último ciclo: sentadillas, flexiones, plancha, burpees y zancadas, sin parar.',
    ];
    for (let round = 0; round < 2; round++) {
      const result = await app.driver.executeAsyncScript(SPEAK_AND_CHECK, phrases, 20);
      assert.equal(result.error, undefined, result.error);
      assert.ok(
        result.chars > 1 << 20,
        `only ${result.chars} characters: the large way was not taken`,
      );
      assert.deepEqual(result.files, Array(phrases.length).fill('RIFFWAVE whole'));
      assert.ok(result.longerForLongerText);
      assert.deepEqual(
        result.greetings,
        Array.from({ length: 20 }, (_, i) => `Hola, n${i}! Sos un reberendo pelotudo!`),
      );
    }
    assert.deepEqual(await app.invoke('greet', { name: 'Ana' }), {
      ok: true,
      value: 'Hola, Ana! Sos un reberendo pelotudo!',
    });
  });
});

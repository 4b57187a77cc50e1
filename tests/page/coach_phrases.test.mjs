import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  durationWords,
  END_PHRASE,
  finishPhrase,
  HALF_PHRASE,
  numberWords,
  routinePhrases,
  startPhrase,
} from '../../page/src/routine/phrases.js';
import { cleanVoice } from '../../page/src/coach/settings.js';

const entry = (name, minutes, seconds) => ({
  name,
  minutes: String(minutes),
  seconds: String(seconds),
});

test('lengths read as Spanish words, the numbers agreeing with what they count', () => {
  const cases = [
    [0, 'cero segundos'],
    [1, 'un segundo'],
    [2, 'dos segundos'],
    [16, 'dieciséis segundos'],
    [21, 'veintiún segundos'],
    [22, 'veintidós segundos'],
    [30, 'treinta segundos'],
    [31, 'treinta y un segundos'],
    [45, 'cuarenta y cinco segundos'],
    [60, 'un minuto'],
    [61, 'un minuto y un segundo'],
    [90, 'un minuto y treinta segundos'],
    [150, 'dos minutos y treinta segundos'],
    [25 * 60, 'veinticinco minutos'],
    [21 * 60 + 21, 'veintiún minutos y veintiún segundos'],
    [3600, 'una hora'],
    [3600 + 5 * 60 + 1, 'una hora, cinco minutos y un segundo'],
    [21 * 3600, 'veintiuna horas'],
  ];
  for (const [seconds, words] of cases) assert.equal(durationWords(seconds * 1000), words, seconds);
});

test('numbers on their own and before nouns', () => {
  const cases = [
    [1, null, 'uno'],
    [21, null, 'veintiuno'],
    [100, null, 'cien'],
    [101, 'm', 'ciento un'],
    [201, 'f', 'doscientas una'],
    [99, null, 'noventa y nueve'],
    [1000, null, 'mil'],
    [21_000, 'm', 'veintiún mil'],
  ];
  for (const [n, gender, words] of cases) assert.equal(numberWords(n, gender), words, `${n}`);
});

test('what is said at Play, at each finish and at the end', () => {
  const board = [entry('Plancha', 0, 30), entry('Sentadillas', 1, 30), entry('', 0, 21)];
  const cases = [
    [() => startPhrase(board, 1), 'Plancha, treinta segundos'],
    [() => startPhrase(board, 3), 'Ciclo uno de tres. Plancha, treinta segundos'],
    [() => startPhrase([], 3), null],
    [() => finishPhrase(board, 0, 1, 3), 'Sentadillas, un minuto y treinta segundos'],
    [() => finishPhrase(board, 1, 1, 3), 'veintiún segundos'],
    [() => finishPhrase(board, 2, 1, 3), 'Ciclo dos de tres. Plancha, treinta segundos'],
    [() => finishPhrase(board, 2, 3, 3), END_PHRASE],
    [() => finishPhrase(board, 2, 1, 1), END_PHRASE],
  ];
  for (const [say, text] of cases) assert.equal(say(), text, say.toString());
});

test('a routine synthesises each phrase it may say once', () => {
  const board = [entry('Plancha', 0, 30), entry('Descanso', 0, 10)];
  assert.deepEqual(routinePhrases(board, 2), [
    'Ciclo uno de dos. Plancha, treinta segundos',
    'Descanso, diez segundos',
    'Ciclo dos de dos. Plancha, treinta segundos',
    END_PHRASE,
    HALF_PHRASE,
  ]);
  assert.ok(!routinePhrases(board, 2, { half: false }).includes(HALF_PHRASE));
  assert.ok(!routinePhrases([entry('Descanso', 0, 29)], 1).includes(HALF_PHRASE), 'under 30 s');
  assert.deepEqual(routinePhrases([], 3), []);
});

test('the voice setting keeps only what it knows', () => {
  assert.deepEqual(cleanVoice({ mode: 'voz', rate: '200', half: false }), {
    mode: 'voz',
    rate: 200,
    half: false,
  });
  assert.deepEqual(cleanVoice({ mode: 'loud', rate: 9999 }), { mode: null, rate: 260, half: true });
  assert.deepEqual(cleanVoice(null), { mode: null, rate: 170, half: true });
});

// The page's texts: Spanish without a catalogue, translations and plural forms
// with one, placeholders filled in both, and the catalogue built from po/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { language, t, tn, installCatalogue } from '../../page/src/ground/i18n.js';
import { catalogue, languages } from '../../po/catalogue.mjs';

const english = {
  language: 'en',
  messages: {
    Registro: 'Log',
    'Ciclo {n} de {total}': 'Cycle {n} of {total}',
    '{n} ciclo': ['{n} cycle', '{n} cycles'],
    '{n} minuto': ['{n} minute', ''], // an untranslated form falls back to Spanish
    Vacío: '',
  },
};

test('without a catalogue the Spanish texts show, placeholders filled', () => {
  assert.equal(installCatalogue(undefined), 'es');
  assert.equal(language(), 'es');
  assert.equal(t('Registro'), 'Registro');
  assert.equal(t('Ciclo {n} de {total}', { n: 2, total: 3 }), 'Ciclo 2 de 3');
  assert.equal(t('Sin {marca}', {}), 'Sin {marca}', 'an unknown placeholder stays as written');
  const cases = [
    [0, '0 ciclos'],
    [1, '1 ciclo'],
    [2, '2 ciclos'],
    [1.5, '1.5 ciclos'],
  ];
  for (const [n, expected] of cases) assert.equal(tn('{n} ciclo', '{n} ciclos', n), expected);
});

test('with the English catalogue: translations, plural forms and fallbacks', () => {
  assert.equal(installCatalogue(english), 'en');
  try {
    assert.equal(language(), 'en');
    assert.equal(t('Registro'), 'Log');
    assert.equal(t('Ciclo {n} de {total}', { n: 1, total: 4 }), 'Cycle 1 of 4');
    assert.equal(t('Vacío'), 'Vacío', 'an empty translation shows the Spanish text');
    assert.equal(t('No está'), 'No está');
    const cases = [
      [0, '0 cycles'],
      [1, '1 cycle'],
      [3, '3 cycles'],
    ];
    for (const [n, expected] of cases) assert.equal(tn('{n} ciclo', '{n} ciclos', n), expected);
    assert.equal(tn('{n} minuto', '{n} minutos', 1), '1 minute');
    assert.equal(tn('{n} minuto', '{n} minutos', 5), '5 minutos');
    assert.equal(tn('{n} segundo', '{n} segundos', 5), '5 segundos', 'a text not in the catalogue');
    assert.equal(
      tn('{n} ciclo', '{n} ciclos', 2, { n: '2,0' }),
      '2,0 cycles',
      'values given replace {n}',
    );
  } finally {
    installCatalogue(undefined);
  }
});

test('a malformed catalogue leaves the page in Spanish', () => {
  for (const bad of [
    null,
    {},
    { language: 'en' },
    { language: 'en', messages: 'x' },
    { messages: {} },
  ]) {
    assert.equal(installCatalogue(bad), 'es');
    assert.equal(t('Registro'), 'Registro');
  }
});

test('every catalogue of po/ compiles into the form the page reads', async () => {
  const names = await languages();
  assert.ok(names.includes('en'));
  for (const name of names) {
    const built = catalogue(name);
    assert.equal(built.language, name);
    assert.ok(Object.keys(built.messages).length > 0);
    for (const [msgid, msgstr] of Object.entries(built.messages)) {
      assert.notEqual(msgid, '');
      if (Array.isArray(msgstr)) assert.equal(msgstr.length, 2, msgid);
      else assert.equal(typeof msgstr, 'string', msgid);
    }
  }
});

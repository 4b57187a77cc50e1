// Turns a translation catalogue (po/<language>.po) into the JSON object the
// native side hands to the page: {language, messages}. msgfmt compiles the .po
// first (with --check, so a catalogue with a broken entry or format fails the
// build), and the compiled .mo is read here: msgfmt has already left out fuzzy
// and untranslated entries and resolved every escape.
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const poDir = path.dirname(fileURLToPath(import.meta.url));

// The plural rule the page knows (page/src/i18n.js); a catalogue that asks for
// another one needs the page taught first.
const PLURAL_FORMS = 'nplurals=2; plural=(n != 1);';

// The entries of a compiled catalogue: [msgid, msgid_plural or null, [msgstr…]].
export function readMo(bytes) {
  const magic = bytes.readUInt32LE(0);
  const word =
    magic === 0x950412de ? (at) => bytes.readUInt32LE(at) : (at) => bytes.readUInt32BE(at);
  if (word(0) !== 0x950412de) throw new Error('not a compiled catalogue');
  const count = word(8);
  const originals = word(12);
  const translations = word(16);
  const text = (table, i) => {
    const length = word(table + 8 * i);
    const offset = word(table + 8 * i + 4);
    return bytes.toString('utf8', offset, offset + length).split('\0');
  };
  const entries = [];
  for (let i = 0; i < count; i++) {
    const [msgid, plural = null] = text(originals, i);
    entries.push([msgid, plural, text(translations, i)]);
  }
  return entries;
}

export async function languages() {
  const text = await readFile(path.join(poDir, 'LINGUAS'), 'utf8');
  return text
    .split('\n')
    .map((line) => line.replace(/#.*/, '').trim())
    .filter(Boolean);
}

// Compiles po/<language>.po and answers its JSON catalogue.
export function catalogue(language) {
  const po = path.join(poDir, `${language}.po`);
  const mo = execFileSync('msgfmt', ['--check', '-o', '-', po], { maxBuffer: 1 << 24 });
  const messages = {};
  let header = '';
  for (const [msgid, plural, forms] of readMo(mo)) {
    if (msgid === '') header = forms[0];
    else messages[msgid] = plural === null ? forms[0] : forms;
  }
  const pluralForms = /^Plural-Forms:\s*(.*)$/m.exec(header)?.[1].trim();
  if (pluralForms !== PLURAL_FORMS) {
    throw new Error(
      `${po}: Plural-Forms is "${pluralForms}"; the page knows only "${PLURAL_FORMS}"`,
    );
  }
  return { language, messages };
}

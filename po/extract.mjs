// Finds every text the program shows and checks the catalogues against them.
//
//   node po/extract.mjs           writes po/corvane.pot afresh and merges it into each po/<language>.po
//   node po/extract.mjs --check   fails when a text lacks a translation (CI: the "translations" test)
//
// The texts are found by Debian's xgettext (gettext 0.21): the page's t('…'),
// tn('…', '…', n) and tParts('…', {…}) calls, the native side's tr("…") calls,
// and the desktop entry's, metadata's and MIME type's templates in packaging/. xgettext 0.21
// misreads JSX markup (read directly, a .jsx file loses the texts of whole
// passages after some tags), so each page file is first compiled by esbuild,
// JSX turned into plain calls with the strings untouched, and xgettext reads
// that; the references then name the file without a line (the native
// side's and packaging's too, so editing a file does not make the template
// stale unless its texts change).
//
// The check fails when the committed template is not the fresh one (a text
// missing or gone, or shown from other files than its references say), or
// when a catalogue lacks a text, has it fuzzy or empty, its placeholders
// ({name}) differ from the Spanish text's, or its references are stale.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import console from 'node:console';
import os from 'node:os';
import path from 'node:path';
import process from 'node:process';
import { pathToFileURL } from 'node:url';
import { languages, poDir } from './catalogue.mjs';

const root = path.dirname(poDir);
const potFile = path.join(poDir, 'corvane.pot');
const PAGE_KEYWORDS = ['--keyword=t', '--keyword=tn:1,2', '--keyword=tParts:1'];

function filesBelow(dir, pattern) {
  return readdirSync(path.join(root, dir), { recursive: true })
    .filter((name) => pattern.test(name))
    .map((name) => path.join(dir, name))
    .sort();
}

function xgettext(args, cwd = root) {
  execFileSync(
    'xgettext',
    [
      '--from-code=UTF-8',
      '--sort-by-file',
      '--add-comments=TRANSLATORS:',
      '--package-name=corvane',
      ...args,
    ],
    { cwd, stdio: ['ignore', 'inherit', 'inherit'] },
  );
}

// The template of every text, written to `out`; `dir` holds the compiled page.
function extract(out, dir) {
  const page = compilePage(dir);
  const native = filesBelow('src', /\.cpp$/);
  xgettext(
    [
      '--language=JavaScript',
      '--add-location=file',
      '--keyword=',
      ...PAGE_KEYWORDS,
      '-o',
      out,
      ...page,
    ],
    dir,
  );
  xgettext([
    '--join-existing',
    '--language=C++',
    '--add-location=file',
    '--keyword=',
    '--keyword=tr',
    '-o',
    out,
    ...native,
  ]);
  xgettext([
    '--join-existing',
    '--add-location=file',
    '-o',
    out,
    'packaging/com.corvane.app.desktop.in',
    'packaging/com.corvane.app.metainfo.xml.in',
    'packaging/com.corvane.app.mime.xml.in',
  ]);
}

// Writes each page file, as esbuild compiles it, under `dir` at its own path.
function compilePage(dir) {
  const esbuild = createRequire(path.join(root, 'page/package.json'))('esbuild');
  const files = filesBelow('page/src', /\.jsx?$/);
  for (const file of files) {
    const { code } = esbuild.transformSync(readFileSync(path.join(root, file), 'utf8'), {
      loader: 'jsx',
      jsx: 'automatic',
      jsxImportSource: 'preact',
    });
    mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
    writeFileSync(path.join(dir, file), code);
  }
  return files;
}

// The texts of a .po or .pot file: msgid (and msgid_plural) → {plural,
// strings, fuzzy, references (the files that show it, sorted)}.
export function entries(file) {
  const json = execFileSync('msgcat', ['--no-wrap', '--sort-output', file], { encoding: 'utf8' });
  const result = new Map();
  const unquote = (lines) => lines.map((l) => JSON.parse(l.replace(/^\S*\s*/, ''))).join('');
  for (const block of json.split(/\n\n+/)) {
    const lines = block.split('\n').filter((l) => l && !l.startsWith('#~'));
    const fuzzy = lines.some((l) => l.startsWith('#,') && l.includes('fuzzy'));
    const references = lines
      .filter((l) => l.startsWith('#:'))
      .flatMap((l) => l.slice(2).trim().split(/\s+/))
      .sort();
    const fields = {};
    let key = null;
    for (const line of lines) {
      if (line.startsWith('#')) continue;
      const m = /^(msgid_plural|msgid|msgstr(?:\[\d\])?|msgctxt)\s/.exec(line);
      if (m) key = m[1];
      if (key) (fields[key] ??= []).push(m ? line : `x ${line}`);
    }
    if (!fields.msgid) continue;
    const msgid = unquote(fields.msgid);
    if (msgid === '') continue;
    const strings = Object.keys(fields)
      .filter((k) => k.startsWith('msgstr'))
      .map((k) => unquote(fields[k]));
    result.set(msgid, {
      plural: fields.msgid_plural ? unquote(fields.msgid_plural) : null,
      strings,
      fuzzy,
      references: [...new Set(references)],
    });
  }
  return result;
}

const placeholders = (text) =>
  [...text.matchAll(/\{\w+\}/g)]
    .map((m) => m[0])
    .sort()
    .join(' ');

// What is wrong with the committed template and catalogues, given the fresh
// template's texts (`texts`), the committed template's (`committed`) and each
// catalogue's ({language: texts}), all as `entries` reads them.
export function problems(texts, committed, catalogues) {
  const found = [];
  const where = (references) => references.join(' ') || 'nowhere';
  for (const [msgid, text] of texts) {
    const kept = committed.get(msgid);
    if (!kept) found.push(`po/corvane.pot lacks "${msgid}"`);
    else if (where(kept.references) !== where(text.references))
      found.push(
        `po/corvane.pot: "${msgid}" is shown in ${where(text.references)}, not ${where(kept.references)}`,
      );
  }
  for (const msgid of committed.keys())
    if (!texts.has(msgid))
      found.push(`po/corvane.pot has "${msgid}", which nothing shows any more`);

  for (const [language, translated] of Object.entries(catalogues)) {
    for (const [msgid, text] of texts) {
      const entry = translated.get(msgid);
      const at = `po/${language}.po: "${msgid}"`;
      if (!entry) found.push(`${at} is missing`);
      else if (entry.fuzzy) found.push(`${at} is fuzzy`);
      else if (entry.strings.some((s) => s === '')) found.push(`${at} is not translated`);
      else if ((text.plural === null) !== (entry.plural === null))
        found.push(`${at}: plural forms differ`);
      else {
        entry.strings.forEach((s, form) => {
          const source = form === 0 || text.plural === null ? msgid : text.plural;
          if (placeholders(s) !== placeholders(source))
            found.push(`${at}: placeholders differ in "${s}"`);
        });
        if (where(entry.references) !== where(text.references))
          found.push(`${at}: its references are stale`);
      }
    }
  }
  return found;
}

async function check(dir) {
  const fresh = path.join(dir, 'fresh.pot');
  extract(fresh, dir);
  const catalogues = {};
  for (const language of await languages())
    catalogues[language] = entries(path.join(poDir, `${language}.po`));
  return problems(entries(fresh), entries(potFile), catalogues);
}

async function main() {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'corvane-po-'));
  try {
    if (process.argv.includes('--check')) {
      const found = await check(dir);
      if (found.length > 0) {
        console.error(found.join('\n'));
        console.error(`${found.length} problem(s); after changing texts run: node po/extract.mjs`);
        process.exitCode = 1;
      } else {
        console.log(`every text shown has its translation in: ${(await languages()).join(', ')}`);
      }
    } else {
      extract(potFile, dir);
      for (const language of await languages()) {
        const po = path.join(poDir, `${language}.po`);
        execFileSync('msgmerge', [
          '--quiet',
          '--update',
          '--backup=none',
          '--no-fuzzy-matching',
          po,
          potFile,
        ]);
        // A text no longer shown leaves no obsolete entry behind.
        execFileSync('msgattrib', ['--no-obsolete', '-o', po, po]);
      }
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Run as a command (the tests import the check's pieces).
if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) await main();

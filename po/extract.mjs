// Finds every text the program shows and checks the catalogues against them.
//
//   node po/extract.mjs           writes po/corvane.pot afresh and merges it into each po/<language>.po
//   node po/extract.mjs --check   fails when a text lacks a translation (CI: the "translations" test)
//
// The texts are found by Debian's xgettext (gettext 0.21): the page's t('…'),
// tn('…', '…', n) and tParts('…', {…}) calls, the native side's tr("…") calls,
// and the desktop entry's and metadata's templates in packaging/. xgettext 0.21
// misreads JSX markup (read directly, a .jsx file loses the texts of whole
// passages after some tags), so each page file is first compiled by esbuild,
// JSX turned into plain calls with the strings untouched, and xgettext reads
// that; the references then name the file without a line.
//
// The check fails when the committed template is not the fresh one, or when a
// catalogue lacks a text, has it fuzzy or empty, or its placeholders ({name})
// differ from the Spanish text's.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import console from 'node:console';
import os from 'node:os';
import path from 'node:path';
import process from 'node:process';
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
    '--keyword=',
    '--keyword=tr',
    '-o',
    out,
    ...native,
  ]);
  xgettext([
    '--join-existing',
    '-o',
    out,
    'packaging/com.corvane.app.desktop.in',
    'packaging/com.corvane.app.metainfo.xml.in',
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

// The texts of a .po or .pot file: msgid (and msgid_plural) → {strings, fuzzy}.
function entries(file) {
  const json = execFileSync('msgcat', ['--no-wrap', '--sort-output', file], { encoding: 'utf8' });
  const result = new Map();
  const unquote = (lines) => lines.map((l) => JSON.parse(l.replace(/^\S*\s*/, ''))).join('');
  for (const block of json.split(/\n\n+/)) {
    const lines = block.split('\n').filter((l) => l && !l.startsWith('#~'));
    const fuzzy = lines.some((l) => l.startsWith('#,') && l.includes('fuzzy'));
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
    });
  }
  return result;
}

const placeholders = (text) =>
  [...text.matchAll(/\{\w+\}/g)]
    .map((m) => m[0])
    .sort()
    .join(' ');

async function check(dir) {
  const problems = [];
  const fresh = path.join(dir, 'fresh.pot');
  extract(fresh, dir);
  const texts = entries(fresh);
  const committed = entries(potFile);
  for (const msgid of texts.keys())
    if (!committed.has(msgid)) problems.push(`po/corvane.pot lacks "${msgid}"`);
  for (const msgid of committed.keys())
    if (!texts.has(msgid))
      problems.push(`po/corvane.pot has "${msgid}", which nothing shows any more`);

  for (const language of await languages()) {
    const translated = entries(path.join(poDir, `${language}.po`));
    for (const [msgid, text] of texts) {
      const entry = translated.get(msgid);
      const where = `po/${language}.po: "${msgid}"`;
      if (!entry) problems.push(`${where} is missing`);
      else if (entry.fuzzy) problems.push(`${where} is fuzzy`);
      else if (entry.strings.some((s) => s === '')) problems.push(`${where} is not translated`);
      else if ((text.plural === null) !== (entry.plural === null))
        problems.push(`${where}: plural forms differ`);
      else
        entry.strings.forEach((s, form) => {
          const source = form === 0 || text.plural === null ? msgid : text.plural;
          if (placeholders(s) !== placeholders(source))
            problems.push(`${where}: placeholders differ in "${s}"`);
        });
    }
  }
  return problems;
}

const dir = mkdtempSync(path.join(os.tmpdir(), 'corvane-po-'));
try {
  if (process.argv.includes('--check')) {
    const problems = await check(dir);
    if (problems.length > 0) {
      console.error(problems.join('\n'));
      console.error(`${problems.length} problem(s); after changing texts run: node po/extract.mjs`);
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
    }
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}

// Builds the page into one script and one style sheet with content-hashed names,
// writes index.html naming them, and copies the static files of public/.
import * as esbuild from 'esbuild';
import { cp, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const outFlag = process.argv.indexOf('--out');
const outDir = path.resolve(here, outFlag > 0 ? process.argv[outFlag + 1] : '../dist');

await rm(outDir, { recursive: true, force: true });
await mkdir(path.join(outDir, 'assets'), { recursive: true });

const result = await esbuild.build({
  entryPoints: { index: path.join(here, 'src/main.jsx') },
  bundle: true,
  minify: true,
  format: 'esm',
  target: ['safari16'],
  jsx: 'automatic',
  jsxImportSource: 'preact',
  outdir: path.join(outDir, 'assets'),
  entryNames: '[name]-[hash]',
  assetNames: '[name]-[hash]',
  metafile: true,
  logLevel: 'warning',
});

const outputs = Object.keys(result.metafile.outputs).map((p) => path.basename(p));
const script = outputs.find((f) => f.endsWith('.js'));
const style = outputs.find((f) => f.endsWith('.css'));
if (!script || !style) throw new Error(`page build gave no script or style sheet: ${outputs}`);

const html = (await readFile(path.join(here, 'index.html'), 'utf8'))
  .replace('__SCRIPT__', script)
  .replace('__STYLE__', style);
await writeFile(path.join(outDir, 'index.html'), html);
await cp(path.join(here, 'public'), outDir, { recursive: true });

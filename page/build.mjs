// Builds the page into its entry script, the chunks it imports later (code
// splitting: views shown on demand load after the first drawing) and one style
// sheet, all with content-hashed names; writes index.html naming the entry and the
// style sheet, and copies the static files of public/. Prints how much script the
// page loads before its first drawing (the entry and what it imports statically).
//   node build.mjs --out DIR            one minified build (what the executable embeds)
//   node build.mjs --out DIR --watch    rebuild on every save, for scripts/dev.sh
// Each translation catalogue of po/ is compiled (msgfmt) into locale/<language>.json,
// which the native side reads at start-up and hands to the page.
// In watch mode index.html is written last on each rebuild, so a watcher of that
// one file sees a complete page; the previous build's assets are then removed.
import * as esbuild from 'esbuild';
import { cp, mkdir, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { catalogue, languages } from '../po/catalogue.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const outFlag = process.argv.indexOf('--out');
const outDir = path.resolve(here, outFlag > 0 ? process.argv[outFlag + 1] : '../dist');
const watch = process.argv.includes('--watch');
const assetsDir = path.join(outDir, 'assets');

// The page's own script among the outputs: every chunk imported later is an
// entry point of esbuild's too, so it is the one built from the page's entry.
const entryFile = path.join(here, 'src/app/main.jsx');
const isPageEntry = (output) => output.entryPoint && path.resolve(output.entryPoint) === entryFile;

async function writeIndex(metafile) {
  const outputs = Object.keys(metafile.outputs).map((p) => path.basename(p));
  const entry = Object.entries(metafile.outputs).find(
    ([p, o]) => isPageEntry(o) && p.endsWith('.js'),
  );
  const script = entry && path.basename(entry[0]);
  const style = outputs.find((f) => f.endsWith('.css'));
  if (!script || !style) throw new Error(`page build gave no script or style sheet: ${outputs}`);
  const html = (await readFile(path.join(here, 'index.html'), 'utf8'))
    .replace('__SCRIPT__', script)
    .replace('__STYLE__', style);
  await writeFile(path.join(outDir, 'index.html'), html);
  return outputs;
}

// Bytes of script loaded before the first drawing, and in all.
function scriptBytes(metafile) {
  const outputs = metafile.outputs;
  const first = new Set();
  const visit = (file) => {
    if (first.has(file)) return;
    first.add(file);
    for (const i of outputs[file].imports) if (i.kind === 'import-statement') visit(i.path);
  };
  const entry = Object.keys(outputs).find((p) => isPageEntry(outputs[p]) && p.endsWith('.js'));
  visit(entry);
  const sum = (files) => files.reduce((n, p) => n + outputs[p].bytes, 0);
  const all = Object.keys(outputs).filter((p) => p.endsWith('.js'));
  return { first: sum([...first]), all: sum(all), chunks: all.length };
}

// Removes the assets an earlier rebuild wrote and this one no longer names.
async function removeStale(current) {
  for (const name of await readdir(assetsDir)) {
    if (!current.includes(name)) await rm(path.join(assetsDir, name), { force: true });
  }
}

await rm(outDir, { recursive: true, force: true });
await mkdir(assetsDir, { recursive: true });
await cp(path.join(here, 'public'), outDir, { recursive: true });
await mkdir(path.join(outDir, 'locale'));
for (const language of await languages()) {
  await writeFile(
    path.join(outDir, 'locale', `${language}.json`),
    JSON.stringify(catalogue(language)),
  );
}

const options = {
  entryPoints: { index: entryFile },
  bundle: true,
  minify: !watch,
  sourcemap: watch ? 'inline' : false,
  format: 'esm',
  splitting: true,
  target: ['safari16'],
  jsx: 'automatic',
  jsxImportSource: 'preact',
  outdir: assetsDir,
  entryNames: '[name]-[hash]',
  chunkNames: 'chunk-[hash]',
  assetNames: '[name]-[hash]',
  metafile: true,
  logLevel: 'warning',
};

if (watch) {
  const rebuilt = {
    name: 'write-index',
    setup(build) {
      let started = 0;
      build.onStart(() => {
        started = performance.now();
      });
      build.onEnd(async (result) => {
        if (result.errors.length > 0 || !result.metafile) return; // esbuild has printed them
        await removeStale(await writeIndex(result.metafile));
        const ms = Math.round(performance.now() - started);
        console.log(`${new Date().toLocaleTimeString()} page rebuilt in ${ms} ms`);
      });
    },
  };
  const context = await esbuild.context({ ...options, plugins: [rebuilt] });
  await context.watch();
  console.log(`Watching page/src; the page is written to ${outDir}`);
} else {
  const result = await esbuild.build(options);
  await writeIndex(result.metafile);
  const js = scriptBytes(result.metafile);
  const kib = (n) => (n / 1024).toFixed(1);
  console.log(
    `page script: ${kib(js.first)} KiB before the first drawing, ${kib(js.all)} KiB in all (${js.chunks} files)`,
  );
}

// Builds the page into one script and one style sheet with content-hashed names,
// writes index.html naming them, and copies the static files of public/.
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

async function writeIndex(metafile) {
  const outputs = Object.keys(metafile.outputs).map((p) => path.basename(p));
  const script = outputs.find((f) => f.endsWith('.js'));
  const style = outputs.find((f) => f.endsWith('.css'));
  if (!script || !style) throw new Error(`page build gave no script or style sheet: ${outputs}`);
  const html = (await readFile(path.join(here, 'index.html'), 'utf8'))
    .replace('__SCRIPT__', script)
    .replace('__STYLE__', style);
  await writeFile(path.join(outDir, 'index.html'), html);
  return outputs;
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
  entryPoints: { index: path.join(here, 'src/main.jsx') },
  bundle: true,
  minify: !watch,
  sourcemap: watch ? 'inline' : false,
  format: 'esm',
  target: ['safari16'],
  jsx: 'automatic',
  jsxImportSource: 'preact',
  outdir: assetsDir,
  entryNames: '[name]-[hash]',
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
}

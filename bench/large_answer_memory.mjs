// The UI and web processes' memory around large bridge answers: 200 of the
// coach's phrases synthesised three times (about 50 million characters of
// answer each), then small calls every 5 s for 20 s (as a running routine and
// the music panel keep making), then 15 s without calls. Prints the private
// dirty memory (the processes' own written pages, not moved by other programs)
// after each step. Run under an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" node bench/large_answer_memory.mjs build/corvane
import { startApp } from '../tests/e2e/lib/app.mjs';
import { commandOf, memoryKiB, processTree, sleep } from './lib/measure.mjs';

process.env.CORVANE_BINARY ??= process.argv[2] ?? 'build/corvane';
const app = await startApp();

const figures = () => {
  const pids = processTree(app.process.pid, { withRoot: false });
  const ui = memoryKiB(pids.find((p) => commandOf(p) === 'corvane'));
  const web = memoryKiB(pids.find((p) => /^WebKitWebProc/.test(commandOf(p))));
  const mib = (kib) => (kib / 1024).toFixed(1);
  return `UI ${mib(ui.dirty)} MiB (RSS ${mib(ui.rss)}), web ${mib(web.dirty)} MiB (RSS ${mib(web.rss)})`;
};

try {
  await sleep(3000);
  console.log(`at rest: ${figures()}`);
  const phrases = Array.from({ length: 200 }, (_, i) => `Ciclo ${i + 1} de 99. Sigue trabajando.`);
  for (let round = 1; round <= 3; round++) {
    const started = Date.now();
    const chars = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       window.__corvane.invoke('speak_phrases', { phrases: arguments[0], voice: 'es', rate: 175 })
         .then((v) => done(v.reduce((s, w) => s + w.length, 0)), (e) => done(String(e)));`,
      phrases,
    );
    console.log(`answer ${round} (${chars} characters, ${Date.now() - started} ms): ${figures()}`);
  }
  for (let i = 1; i <= 4; i++) {
    await sleep(5000);
    await app.invoke('greet', { name: 'Ana' });
    console.log(`${i * 5} s of small calls: ${figures()}`);
  }
  await sleep(15000);
  console.log(`then 15 s without calls: ${figures()}`);
} finally {
  await app.stop();
}

// Prints what the music panel costs and how quickly it answers, against the
// fake Web API of the end-to-end tests. Run under an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" node bench/music_panel.mjs build/corvane [seconds]
// Figures:
// - Web API requests per minute while the window is shown and while hidden;
// - a click on "next" until its request reaches the Web API, and until the
//   bar shows the new track (the page asks again 800 ms after a control);
// - a volume slider moved through 20 steps: requests it sends.
import { execFileSync } from 'node:child_process';
import { startApp } from '../tests/e2e/lib/app.mjs';
import { TOKEN, startFakeSpotify, track } from '../tests/e2e/lib/fake_spotify.mjs';
import { median, signInPage, sleep } from './lib/measure.mjs';

process.env.CORVANE_BINARY ??= process.argv[2] ?? 'build/corvane';
const seconds = Number(process.argv[3] ?? 30);

const fake = await startFakeSpotify();
fake.devices = [
  { id: 'phone', name: 'Teléfono', type: 'Smartphone', volume_percent: 40, is_active: true },
];
const tracks = Array.from({ length: 40 }, (_, i) => track(`t${i}`, `Pista ${i}`));
fake.play(tracks[0]);
const app = await startApp({
  env: { ...fake.env, CORVANE_SPOTIFY_CLIENT_ID: '0123456789abcdef0123456789abcdef' },
});
const run = (script, ...args) => app.driver.executeScript(script, ...args);
try {
  await signInPage(app.driver, TOKEN, 3600000);

  const window = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Corvane$'])
    .toString()
    .trim()
    .split('\n')[0];
  const countFor = async (ms) => {
    const from = fake.requests.length;
    await sleep(ms);
    return fake.requests.length - from;
  };
  const shown = await countFor(seconds * 1000);
  execFileSync('xdotool', ['windowunmap', '--sync', window]);
  const hidden = await countFor(seconds * 1000);
  execFileSync('xdotool', ['windowmap', '--sync', window]);
  const perMinute = (n) => ((n * 60) / seconds).toFixed(1);
  console.log(
    `Web API requests per minute: shown ${perMinute(shown)}, hidden ${perMinute(hidden)} (over ${seconds} s each)`,
  );

  // "next" through the Web API: the fake moves to the following track.
  const toRequest = [];
  const toBar = [];
  for (let i = 1; i <= 10; i++) {
    await sleep(500);
    const before = fake.requests.length;
    const clicked = Date.now();
    fake.play(fake.playback.item, { progress: 0 });
    await run("document.querySelectorAll('.player-controls button')[2].click()");
    for (;;) {
      const request = fake.requests.slice(before).find((r) => r.path === '/v1/me/player/next');
      if (request) {
        toRequest.push(request.at - clicked);
        fake.play(tracks[i]);
        break;
      }
      await sleep(5);
    }
    for (;;) {
      if (
        (await run("return document.querySelector('.track-name')?.textContent")) === tracks[i].name
      ) {
        toBar.push(Date.now() - clicked);
        break;
      }
      await sleep(20);
    }
  }
  console.log(
    `next: click to request median ${median(toRequest)} ms (max ${Math.max(...toRequest)}), ` +
      `click to new track in the bar median ${median(toBar)} ms (max ${Math.max(...toBar)})`,
  );

  const before = fake.seen('PUT', '/v1/me/player/volume').length;
  await run(`const el = document.querySelector('.volume-slider');
    for (let v = 40; v < 60; v++) { el.value = String(v); el.dispatchEvent(new Event('input', { bubbles: true })); }
    el.dispatchEvent(new Event('change', { bubbles: true }));`);
  await sleep(1000);
  console.log(
    `volume slider moved through 20 steps: ${fake.seen('PUT', '/v1/me/player/volume').length - before} request(s)`,
  );
} finally {
  await app.stop();
  await fake.close();
}

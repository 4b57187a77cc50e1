// The tones' lateness as heard: the app plays into a null sink of a private
// sound server (started by timer_accuracy_sound.sh), parec records the sink's
// monitor, and the tones' onsets are found in the samples.
//
// Routine 0:01, 0:02, 0:01 x 2 cycles on a fresh start, count-in beeps off,
// Play clicked 4 s after the page started (a person needs longer than that to
// set a routine; the app readies its sound output in the first seconds): six
// finishes due 1, 3, 4, 5, 7, 8 s after Play (the cycle restart adds a few ms).
// A finish's lateness = (its onset - its due time) - the smallest such
// difference of the run, i.e. against the run's own steady timing; a constant
// output delay shared by every tone does not count.
//
// Each set of runs is made quiet and loaded: loaded runs keep one busy loop
// per core going (separate node processes, from before the app starts until
// the recording ends), as a build would.
//
// `voice` measures the spoken cues instead: the coach set to "voz" (the cue
// alone at each finish, no tone), four entries of 0:05 x 5 cycles: after the
// cue at Play, 20 cues due 5, 10, ... 100 s after Play, lateness as for the
// tones; then the CPU of the app's process tree while a routine of 0:30
// entries runs with the voice on ("ambos"), between its cues.
// usage: node timer_accuracy_sound.mjs corvane runs runtime [quiet|loaded|both] [tones|voice]
import { spawn } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { cpuPercent, setUpRoutine, sleep } from './timer_accuracy_lib.mjs';

process.env.CORVANE_BINARY = path.resolve(process.argv[2]);
const runs = Number(process.argv[3] ?? 5);
const runtime = process.argv[4];
const loads = { quiet: [false], loaded: [true], both: [false, true] }[process.argv[5] ?? 'both'];
const { startApp } = await import('../tests/e2e/lib/app.mjs');

const VOICE = process.argv[6] === 'voice';
const ROUTINE = VOICE
  ? [
      [0, 5],
      [0, 5],
      [0, 5],
      [0, 5],
    ]
  : [
      [0, 1],
      [0, 2],
      [0, 1],
    ];
const CYCLES = VOICE ? 5 : 2;
const DUE_S = VOICE ? Array.from({ length: 20 }, (_, i) => 5 * (i + 1)) : [1, 3, 4, 5, 7, 8];
// A spoken phrase has pauses of its own: a new cue needs longer silence before it.
const QUIET_S = VOICE ? 0.5 : 0.3;
const RATE = 48000;

// Tone groups: the sample where the level first rises above a threshold after at
// least 300 ms of silence (the notes of a cycle-end pair or a routine-end triad
// are closer than that, so each finish gives one onset).
export function onsets(samples, rate = RATE) {
  const win = Math.round(rate * 0.002);
  const threshold = 0.02 * 32768;
  const quiet = Math.round(QUIET_S / 0.002);
  const out = [];
  let silent = quiet;
  for (let i = 0; i + win <= samples.length; i += win) {
    let peak = 0;
    for (let j = i; j < i + win; j += 1) peak = Math.max(peak, Math.abs(samples[j]));
    if (peak > threshold) {
      if (silent >= quiet) {
        let k = i;
        while (k < i + win && Math.abs(samples[k]) <= threshold) k += 1;
        out.push(k / rate);
      }
      silent = 0;
    } else {
      silent += 1;
    }
  }
  return out;
}

function wavSamples(buffer) {
  // parec writes a 44-byte header; its data length may be left unset when stopped.
  let offset = 12;
  while (offset + 8 <= buffer.length) {
    const id = buffer.toString('ascii', offset, offset + 4);
    const size = buffer.readUInt32LE(offset + 4);
    if (id === 'data') {
      offset += 8;
      break;
    }
    offset += 8 + size;
  }
  return new Int16Array(
    buffer.buffer.slice(
      buffer.byteOffset + offset,
      buffer.byteOffset + buffer.length - ((buffer.length - offset) % 2),
    ),
  );
}

async function measure(loaded) {
  const results = [];
  const label = loaded ? 'loaded' : 'quiet';
  for (let run = 0; run < runs; run += 1) {
    const burners = loaded ? startBurners() : [];
    const app = await startApp({ env: { PULSE_SERVER: process.env.PULSE_SERVER } });
    const file = path.join(runtime, `run${run}.wav`);
    let recorder = null;
    try {
      await app.invoke('create_file_list', { text: 'Serie', nameFile: 'list.txt' });
      await app.driver.executeScript(
        `localStorage.setItem('corvane.voice', JSON.stringify({ mode: '${VOICE ? 'voz' : 'tonos'}' }))`,
      );
      await app.driver.navigate().refresh();
      const loaded = Date.now();
      await setUpRoutine(app.driver, ROUTINE, CYCLES);
      await app.driver.executeScript(
        "const t = document.querySelector('#count-in'); if (t && t.checked) t.click();",
      );
      recorder = spawn('parec', [
        '-d',
        'rec.monitor',
        '--file-format=wav',
        '--format=s16le',
        `--rate=${RATE}`,
        '--channels=1',
        file,
      ]);
      await sleep(
        Math.max(500, Number(process.env.BENCH_PLAY_AFTER_MS ?? 4000) - (Date.now() - loaded)),
      );
      await app.driver.findElement({ css: '#btn-play' }).click();
      await sleep(DUE_S.at(-1) * 1000 + 2500);
      if (process.env.BENCH_DUMP) {
        const log = await app.driver.executeScript('return window.corvaneTimerLog');
        console.log(
          log.records
            .map(
              (r) =>
                `${r.type}${r.tone ? ':' + r.tone : ''}@${Math.round(r.perfNow)} ${r.audio ?? ''}`,
            )
            .join(' | '),
        );
      }
    } finally {
      if (recorder) {
        const ended = new Promise((r) => recorder.once('exit', r));
        recorder.kill('SIGINT');
        await ended;
      }
      await app.stop();
      for (const burner of burners) burner.kill('SIGKILL');
    }
    let found = onsets(wavSamples(await readFile(file)));
    if (VOICE) found = found.slice(1); // the cue at Play
    if (found.length !== DUE_S.length) {
      console.log(
        `${label} run ${run + 1}: ${found.length} tones heard, ${DUE_S.length} expected (${found.map((t) => t.toFixed(3)).join(' ')})`,
      );
      results.push(null);
      continue;
    }
    const offsets = found.map((t, i) => t - DUE_S[i]);
    const base = Math.min(...offsets);
    const late = offsets.map((o) => Math.round((o - base) * 1000));
    results.push(late);
    console.log(
      `${label} run ${run + 1}: lateness of the ${DUE_S.length} ${VOICE ? 'cues' : 'finishes'} (ms): ${late.map((v) => String(v).padStart(5)).join(' ')}`,
    );
  }
  const all = results.filter(Boolean).flat();
  if (all.length) {
    const firsts = results.filter(Boolean).map((r) => r[0]);
    const sorted = [...all].sort((a, b) => a - b);
    console.log(`${label}: median ${sorted[Math.floor(sorted.length / 2)]} ms over ${all.length}`);
    console.log(
      `${label}: runs with every tone heard: ${results.filter(Boolean).length}/${runs}; worst tone ${Math.max(...all)} ms; worst first tone ${Math.max(...firsts)} ms`,
    );
  }
}

// One busy loop per core, each its own process; none outlives the benchmark.
const allBurners = [];
process.on('exit', () => allBurners.forEach((b) => b.kill('SIGKILL')));
function startBurners() {
  const started = Array.from({ length: os.availableParallelism() }, () =>
    spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }),
  );
  allBurners.push(...started);
  return started;
}

// CPU of the tree while a routine of 0:30 entries runs with the voice on,
// from 3 s after the cue at Play to 11 s (the next sound, "Mitad" at 15 s,
// holds the output from 12 s).
async function voiceCpu() {
  const app = await startApp({ env: { PULSE_SERVER: process.env.PULSE_SERVER } });
  try {
    await app.invoke('create_file_list', { text: 'Serie', nameFile: 'list.txt' });
    await app.driver.executeScript(
      "localStorage.setItem('corvane.voice', JSON.stringify({ mode: 'ambos' }))",
    );
    await app.driver.navigate().refresh();
    const routine = [
      [0, 30],
      [0, 30],
    ];
    await setUpRoutine(app.driver, routine, 1);
    await sleep(4000);
    await app.driver.findElement({ css: '#btn-play' }).click();
    await sleep(3000);
    const between = await cpuPercent(app.process.pid, 8000);
    console.log(
      `CPU of a running routine with the voice on, between cues: ${between.toFixed(2)} % of a core`,
    );
  } finally {
    await app.stop();
  }
}

for (const loaded of loads) {
  console.log(
    `load average before: ${os
      .loadavg()
      .map((v) => v.toFixed(1))
      .join(' ')}`,
  );
  await measure(loaded);
}
if (VOICE) await voiceCpu();

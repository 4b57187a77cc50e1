// The timer's tick source. A page that is hidden or minimised has its own timers
// throttled to about one per second, but a dedicated worker's timers keep their
// period; so the 50 ms tick and the exact wake-ups run inside a small worker
// built from an inline script, and only their messages reach the page.
// If no worker can be made, the page's own timers stand in.

const WORKER_SOURCE = `
let interval = null;
let wake = null;
onmessage = (event) => {
  const m = event.data;
  if (m.cmd === 'start') {
    if (interval === null) interval = setInterval(() => postMessage(0), m.period);
  } else if (m.cmd === 'stop') {
    clearInterval(interval);
    clearTimeout(wake);
    interval = null;
    wake = null;
  } else if (m.cmd === 'wake') {
    clearTimeout(wake);
    wake = setTimeout(() => { wake = null; postMessage(1); }, m.ms);
  }
};
`;

// Benchmarks set localStorage "corvane.ticker" to "page" to measure the page's
// own timers against the worker.
function tickerOverride() {
  try {
    return window.localStorage.getItem('corvane.ticker');
  } catch {
    return null;
  }
}

export function createTicker(onTick, period = 50) {
  if (tickerOverride() === 'page') return pageTicker(onTick, period);
  try {
    return workerTicker(onTick, period);
  } catch (error) {
    console.error('Timer worker unavailable, using page timers:', error);
    return pageTicker(onTick, period);
  }
}

function workerTicker(onTick, period) {
  const url = URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' }));
  const worker = new Worker(url);
  let running = false;
  worker.onmessage = () => {
    if (running) onTick();
  };
  return {
    kind: 'worker',
    start() {
      if (running) return;
      running = true;
      worker.postMessage({ cmd: 'start', period });
    },
    stop() {
      if (!running) return;
      running = false;
      worker.postMessage({ cmd: 'stop' });
    },
    wakeIn(ms) {
      if (running) worker.postMessage({ cmd: 'wake', ms });
    },
  };
}

function pageTicker(onTick, period) {
  let interval = null;
  let wake = null;
  return {
    kind: 'page',
    start() {
      if (interval === null) interval = setInterval(onTick, period);
    },
    stop() {
      clearInterval(interval);
      clearTimeout(wake);
      interval = null;
      wake = null;
    },
    wakeIn(ms) {
      if (interval === null) return;
      clearTimeout(wake);
      wake = setTimeout(() => {
        wake = null;
        onTick();
      }, ms);
    },
  };
}

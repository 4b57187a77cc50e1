// Switches for benchmarks and end-to-end tests, present only when the page is
// driven by automation (the app started with CORVANE_AUTOMATION=1 and a
// WebDriver session, which sets navigator.webdriver). A normal run never reads
// them, so nothing left in local storage can change how the timer ticks.
//
//  - localStorage "corvane.ticker" = "page": tick from page timers instead of
//    the worker, to measure one against the other;
//  - window.corvaneTimerLog: a bounded record of the timer's finishes and
//    cycle ends, so their lateness can be read from outside the page.

const LIMIT = 500;

export function underAutomation() {
  return typeof navigator !== 'undefined' && navigator.webdriver === true;
}

export function benchmarkSwitch() {
  if (!underAutomation()) return null;
  try {
    return window.localStorage.getItem('corvane.ticker');
  } catch {
    return null;
  }
}

// `tickerKind` answers which ticker is in use ('worker' or 'page').
export function createTimerLog(tickerKind) {
  if (!underAutomation()) return { record() {} };
  const log = { records: [] };
  Object.defineProperty(log, 'ticker', { get: tickerKind, enumerable: true });
  window.corvaneTimerLog = log;
  return {
    record(entry) {
      log.records.push({ ...entry, perfNow: performance.now(), hidden: document.hidden });
      if (log.records.length > LIMIT) log.records.splice(0, log.records.length - LIMIT);
    },
  };
}

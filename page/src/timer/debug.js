// A small record of the timer's finishes and cycle ends, kept on
// window.corvaneTimerLog so their lateness can be read from outside the page
// (benchmarks, end-to-end tests). Bounded; the oldest records go first.

const LIMIT = 500;

export function createTimerLog(tickerKind) {
  const log = { ticker: tickerKind, records: [] };
  if (typeof window !== 'undefined') window.corvaneTimerLog = log;
  return {
    record(entry) {
      log.records.push({ ...entry, perfNow: performance.now(), hidden: document.hidden });
      if (log.records.length > LIMIT) log.records.splice(0, log.records.length - LIMIT);
    },
  };
}

// The log's reading of its file, started at start-up before the log itself
// has come: `readEarly()` starts it, and the log's `invoke` takes that reading
// for its first `read_training_log` instead of asking again.
export function createEarlyRead(invoke) {
  let early = null;
  return {
    readEarly() {
      early = invoke('read_training_log');
      early.catch(() => {}); // the log tells of a failure once it has come
    },
    invoke(command, args) {
      const read = command === 'read_training_log' ? early : null;
      early = null;
      return read ?? invoke(command, args);
    },
  };
}

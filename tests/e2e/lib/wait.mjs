// Waiting in the end-to-end tests: for a while, or until a check gives a value.
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls `check` (which may be async) every 50 ms and resolves with its first
// truthy value; throws after `timeout` ms, naming `what` it waited for.
export async function waitFor(check, timeout = 10000, what = 'condition') {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

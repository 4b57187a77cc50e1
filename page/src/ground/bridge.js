// The page's one way to call native commands. The shell installs
// window.__corvane.invoke at document start; this wrapper passes the three
// values through unchanged and returns its promise.
export function invoke(cmd, args = {}, options) {
  return window.__corvane.invoke(cmd, args, options);
}

// A ticker woken by hand on a test's own clock, `rig.t` in ms. Answers the
// `makeTicker` a timer's runner takes; `rig.runUntil(ms)` then delivers every
// wake-up due by `ms`, in order, and leaves the clock at `ms`.
export function handTicker(rig) {
  rig.wakeAt = null;
  rig.runUntil = (limit) => {
    while (rig.wakeAt !== null && rig.wakeAt <= limit) {
      rig.t = rig.wakeAt;
      rig.wakeAt = null;
      rig.onTick();
    }
    rig.t = limit;
  };
  return (onTick) => {
    rig.onTick = onTick;
    return {
      stop: () => (rig.wakeAt = null),
      wakeIn: (ms) => (rig.wakeAt = rig.t + ms),
    };
  };
}

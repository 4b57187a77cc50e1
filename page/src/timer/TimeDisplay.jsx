import { useSubscription } from '../ground/useSubscription.js';

// The time display. It follows the timer's display feed on its own, so the
// steps of a run redraw this one label and nothing else.
export function TimeDisplay({ feed }) {
  const text = useSubscription(feed, (f) => f.value);
  return <label id="time-display">{text}</label>;
}

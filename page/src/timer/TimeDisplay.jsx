import { useEffect, useState } from 'preact/hooks';

// The time display. It follows the timer's display feed on its own, so the
// 50 ms steps of a run redraw this one label and nothing else.
export function TimeDisplay({ feed }) {
  const [text, setText] = useState(feed.value);
  useEffect(() => feed.subscribe(setText), [feed]);
  return <label id="time-display">{text}</label>;
}

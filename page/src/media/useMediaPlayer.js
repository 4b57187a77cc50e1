import { useEffect, useRef, useState } from 'preact/hooks';
import { invoke } from '../ground/bridge.js';
import { actionFor, createMediaFeed } from './mpris.js';

import { MEDIA_EVENT } from './events.js';

export { MEDIA_EVENT };

// Gives the desktop's media player the routine's state at every change the
// timer announces (and when the board or its routine name changes), and turns
// its requests into the timer's presses. `owner` is the page's routine timer.
// Answers the handler of one request (an event as MEDIA_EVENT dispatches).
export function useMediaPlayer(owner, entries, routineName) {
  const latest = useRef(null);
  latest.current = { entries, routineName };
  const [feed] = useState(createMediaFeed);
  const [push] = useState(() => () => {
    const state = feed.state(owner.model, latest.current.entries, latest.current.routineName);
    if (state) invoke('set_media_state', { state }).catch((e) => console.error('Media player:', e));
  });

  const [handleAction] = useState(() => (event) => {
    const presses = {
      first: () => owner.pressFirst(),
      reset: () => owner.pressReset(),
      next: () => owner.pressNext(),
      previous: () => owner.pressPrevious(),
    };
    const press = actionFor(event?.detail?.action, owner.model, latest.current.entries);
    if (press) presses[press]();
  });

  useEffect(() => {
    const unsubscribe = owner.subscribe(push);
    window.addEventListener(MEDIA_EVENT, handleAction);
    return () => {
      unsubscribe();
      window.removeEventListener(MEDIA_EVENT, handleAction);
    };
  }, [owner, push, handleAction]);

  useEffect(() => push(), [push, entries, routineName]);
  return handleAction;
}

import { useEffect, useReducer } from 'preact/hooks';

// Redraws the calling view whenever the music panel's state changes.
export function useMusic(panel) {
  const [, redraw] = useReducer((n) => n + 1, 0);
  useEffect(() => panel.subscribe(redraw), [panel]);
  return panel.state;
}

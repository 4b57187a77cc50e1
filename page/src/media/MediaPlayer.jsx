import { useEffect } from 'preact/hooks';
import { useMediaPlayer } from './useMediaPlayer.js';

// The desktop's media player glue (useMediaPlayer.js) as a view that draws
// nothing, so it can come after the first drawing. `early` holds the
// desktop's requests that came before it ({ events, stop() }): they are
// handled, in order, as it comes.
export function MediaPlayer({ owner, entries, routineName, early }) {
  const handle = useMediaPlayer(owner, entries, routineName);
  useEffect(() => {
    early.stop();
    for (const event of early.events.splice(0)) handle(event);
  }, [early, handle]);
  return null;
}

import { useEffect, useRef } from 'preact/hooks';
import { invoke } from '../ground/bridge.js';
import { ACTION_EVENT, SHORTCUTS_EVENT } from './events.js';
import { pressFor } from './actions.js';

// The desktop's actions reach the routine as the window's keys do: `owner` is
// the page's routine timer (its `shortcut` takes the key's press), and
// `setGymOpen` the gym view's state setter, which the action flips. The
// shortcuts' state goes to `shortcuts` (actions.js). Once `ready` (the kept
// board is on the board, after the first drawing) the native side is told,
// which then sends what waited (an action from the command line, a file to
// open) and asks the desktop for its shortcuts.
export function useDesktop(owner, setGymOpen, shortcuts, ready) {
  useEffect(() => {
    const handleAction = (event) => {
      const press = pressFor(event?.detail?.action);
      if (press === 'gym') setGymOpen((was) => !was);
      else if (press) owner.shortcut(press);
    };
    const handleShortcuts = (event) => shortcuts.take(event?.detail);
    window.addEventListener(ACTION_EVENT, handleAction);
    window.addEventListener(SHORTCUTS_EVENT, handleShortcuts);
    return () => {
      window.removeEventListener(ACTION_EVENT, handleAction);
      window.removeEventListener(SHORTCUTS_EVENT, handleShortcuts);
    };
  }, [owner, setGymOpen, shortcuts]);

  const told = useRef(false);
  useEffect(() => {
    if (!ready || told.current) return;
    told.current = true;
    invoke('desktop_ready').catch((error) => console.error('Escritorio:', String(error)));
  }, [ready]);
}

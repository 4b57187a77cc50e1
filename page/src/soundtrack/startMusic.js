// The music panel and the routine's soundtrack as the page makes them once
// their part has come (ground/later.js). The panel takes the kept sign-in
// before anything is asked of the soundtrack: the presses kept while the part
// was on its way (a Play that starts the routine's playlist) run right after,
// and must find the session as the person left it, not signed out.
import { createMusicPanel } from '../music/part.js';
import { createSoundtrack } from './driver.js';
import { startPlayers } from './startPlayers.js';

// Answers { music, soundtrack }; `env` is the panel's (environment.js),
// `setSettings` the page root's settings menu flag, `notes` the window's notes.
// The panel carries the players of this computer (`music.players`) for the
// settings menu and the player bar.
export function startMusic({ env, setSettings, notes, storage, console }) {
  const music = createMusicPanel({ env, setSettings });
  music.restoreToken();
  const { players, soundtrackSource } = startPlayers({ env, music });
  music.players = players;
  const soundtrack = createSoundtrack({ music, notes, storage, console, source: soundtrackSource });
  return { music, soundtrack };
}

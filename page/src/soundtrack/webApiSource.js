// The routine's soundtrack (driver.js) on Spotify: the rules' view of the
// account's playback and each action as a Web API request, through the music
// panel (music/soundtrackMusic.js). A start may need a device: the device
// picker opens for it as for the player bar.
import { NOTE_SIGNED_OUT, noteFor, requestFor } from './rules.js';
import { succeeded } from '../music/part.js';

// `perform` answers { ok: true } or { ok: false, kind, note, log }.
export function createWebApiSoundtrack(music) {
  return {
    view: () => music.soundtrackView(),
    perform(action) {
      if (action.kind === 'signedOut') return Promise.resolve({ ok: true, note: NOTE_SIGNED_OUT });
      if (action.kind === 'cannotDip') return Promise.resolve({ ok: true });
      const request = requestFor(action);
      const picker = action.kind === 'start' || action.kind === 'resume';
      return music.soundtrackCommand(request, { picker }).then((answer) =>
        succeeded(answer)
          ? { ok: true }
          : {
              ok: false,
              kind: answer.kind,
              note: noteFor(action, answer),
              log: `${request.method} ${request.path} refused: ${answer.status} ${answer.kind}`,
            },
      );
    },
    dropStart: () => music.dropSoundtrackStart(),
  };
}

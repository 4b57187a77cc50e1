// The routine's soundtrack (soundtrack/driver.js) on a player of this
// computer: what the soundtrack's rules see of it, and each of their actions
// as a command to it. The player plays what it has: a start is a resume.
// The music is on this computer, so it always dips under the timer's tones,
// unless the player's volume cannot be set.
import { refusalText } from './commands.js';
import { t } from '../ground/i18n.js';

export const NOTE_NO_PLAYER = (name) =>
  t('{name} no está abierto: la rutina sigue sin música.', { name });
export const NOTE_NO_DIP = (name) =>
  t('{name} no deja cambiar su volumen: la música sigue sin bajar bajo los tonos.', { name });

// The rules' view of the player (`player` null while not running).
export function playerView(player) {
  const volume = typeof player?.volume === 'number' ? Math.round(player.volume * 100) : null;
  return {
    source: 'player',
    signedIn: Boolean(player),
    volume,
    deviceId: player?.id ?? null,
    onThisComputer: true,
    contextUri: null,
    playing: player?.status === 'Playing',
  };
}

// `source` is the music source (source.js), `commands` the player commands.
// `perform` answers { ok: true } or { ok: false, kind, note, log }.
export function createPlayerSoundtrack({ source, commands }) {
  const active = () => source.active;
  const name = () => active().identity ?? '';

  function send(action, id) {
    switch (action.kind) {
      case 'start':
      case 'resume':
        return commands.command(id, 'play');
      case 'pause':
        return commands.command(id, 'pause');
      case 'volume':
        return commands.setVolume(id, action.percent / 100);
      default:
        return Promise.resolve({ ok: true });
    }
  }

  return {
    view: () => playerView(active().player),
    perform(action) {
      if (action.kind === 'signedOut')
        return Promise.resolve({ ok: true, note: NOTE_NO_PLAYER(name()) });
      if (action.kind === 'cannotDip')
        return Promise.resolve({ ok: true, note: NOTE_NO_DIP(name()) });
      // A volume goes to the player it was taken from, even if another is chosen since.
      const id = action.kind === 'volume' ? action.deviceId : active().player?.id;
      if (!id) return Promise.resolve({ ok: false, kind: 'gone', note: NOTE_NO_PLAYER(name()) });
      return send(action, id).then((answer) => {
        if (answer.ok) return answer;
        const note =
          action.kind === 'volume' && answer.kind === 'readOnly'
            ? NOTE_NO_DIP(name())
            : refusalText(answer.error, name());
        return { ok: false, kind: answer.kind, note, log: answer.error };
      });
    },
    dropStart() {},
  };
}

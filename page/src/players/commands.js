// Commands to a player on this computer (`player_command`, `player_set`) and
// what their refusals mean to the person. The native side answers a refusal
// with one of three texts: "player gone", "call refused: …" (what the player
// said) and "read-only property: Volume" (or Shuffle).
import { t } from '../ground/i18n.js';

export function refusalKind(error) {
  const text = String(error);
  if (text === 'player gone') return 'gone';
  if (text.startsWith('call refused')) return 'refused';
  if (text.startsWith('read-only property')) return 'readOnly';
  return 'failed';
}

// The note for a refused command to the player called `identity`.
export function refusalText(error, identity) {
  const name = identity || t('el reproductor');
  switch (refusalKind(error)) {
    case 'gone':
      return t('{name} ya no está abierto.', { name });
    case 'refused':
      return t('{name} no aceptó la orden: {reason}', {
        name,
        reason: String(error).replace(/^call refused:\s*/, ''),
      });
    case 'readOnly':
      return t('{name} no permite cambiar esto desde Corvane.', { name });
    default:
      return t('No se pudo hablar con {name}: {error}', { name, error: String(error) });
  }
}

// `invoke` is the bridge; each call answers { ok: true } or { ok: false,
// error, kind }, never a rejection.
export function createPlayerCommands({ invoke }) {
  const call = (cmd, args) =>
    invoke(cmd, args).then(
      () => ({ ok: true }),
      (error) => ({ ok: false, error: String(error), kind: refusalKind(error) }),
    );
  return {
    command: (player, action) => call('player_command', { player, action }),
    // `volume` from 0 to 1.
    setVolume: (player, volume) => call('player_set', { player, volume }),
    setShuffle: (player, shuffle) => call('player_set', { player, shuffle }),
    seek: (player, positionUs) =>
      call('player_set', { player, positionUs: Math.max(0, Math.round(positionUs)) }),
  };
}

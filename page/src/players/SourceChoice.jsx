import { useSubscription } from '../ground/useSubscription.js';
import { SPOTIFY } from './source.js';
import { t } from '../ground/i18n.js';

// The settings menu's choice of where the music comes from: Spotify and each
// player running on this computer, by its name; a chosen player that is not
// running is shown as such (and chosen again as soon as it appears).
export function SourceChoice({ source }) {
  const lines = useSubscription(source, (owner) => owner.lines);
  return (
    <div class="music-source" role="group" aria-label={t('Origen de la música')}>
      {lines.map((line) => (
        <button
          type="button"
          key={line.key ?? 'absent'}
          class={`music-source-line${line.chosen ? ' chosen' : ''}`}
          aria-pressed={String(line.chosen)}
          disabled={line.absent}
          onClick={() => line.key && source.choose(line.key)}
        >
          {lineText(line)}
        </button>
      ))}
    </div>
  );
}

function lineText(line) {
  if (line.key === SPOTIFY) return t('Música: Spotify');
  if (line.absent) return t('Música: {name} (no está abierto)', { name: line.identity });
  return t('Música: {name}', { name: line.identity });
}

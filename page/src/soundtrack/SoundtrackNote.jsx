import { useEffect, useReducer } from 'preact/hooks';

// What Spotify refused of the routine's music, beside the timer. It stays
// until dismissed or the next run starts; the timer runs on meanwhile.
export function SoundtrackNote({ soundtrack }) {
  const [, redraw] = useReducer((n) => n + 1, 0);
  useEffect(() => soundtrack.subscribe(redraw), [soundtrack]);
  if (!soundtrack.note) return null;
  return (
    <div class="soundtrack-note" role="status">
      <span class="soundtrack-note-title">Música de la rutina</span>
      <p>{soundtrack.note}</p>
      <button type="button" aria-label="Cerrar el aviso" onClick={soundtrack.dismissNote}>
        ×
      </button>
    </div>
  );
}

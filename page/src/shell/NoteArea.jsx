import { useSubscription } from './useSubscription.js';
import { t } from '../i18n.js';

// The window's notes (notes.js), stacked at the bottom right above the footer.
// Each stays until dismissed; nothing here takes the focus or stops the timer.
// The page's live region says each new note (liveRegion.js), so a note is
// not a live region of its own: it would be read twice.
export function NoteArea({ notes }) {
  useSubscription(notes);
  if (notes.list.length === 0) return null;
  return (
    <div class="page-notes">
      {notes.list.map((note) => (
        <div class="page-note" key={note.id}>
          <span class="page-note-title">{note.title}</span>
          <p>{note.text}</p>
          <button
            type="button"
            aria-label={t('Cerrar el aviso')}
            onClick={() => notes.dismiss(note.id)}
          >
            ×
          </button>
        </div>
      ))}
    </div>
  );
}

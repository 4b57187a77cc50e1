import { useRef } from 'preact/hooks';
import { useSubscription } from '../ground/useSubscription.js';
import { focusBeforeRemoving } from '../ground/dialog.js';
import { t } from '../ground/i18n.js';

// The window's notes (notes.js), stacked at the bottom right above the footer.
// Each stays until dismissed; nothing here takes the focus or stops the timer.
// The page's live region says each new note (liveRegion.js), so a note is
// not a live region of its own: it would be read twice. Closing a note with
// the focus on its × leaves the focus on the next note's ×, else back where
// it was before it came to the notes (a dialog's field, say).
export function NoteArea({ notes }) {
  useSubscription(notes);
  const cameFrom = useRef(null);
  if (notes.list.length === 0) return null;
  return (
    <div
      class="page-notes"
      onFocusIn={(event) => {
        const from = event.relatedTarget;
        if (from && !event.currentTarget.contains(from)) cameFrom.current = from;
      }}
    >
      {notes.list.map((note) => (
        <div class="page-note" key={note.id}>
          <span class="page-note-title">{note.title}</span>
          <p>{note.text}</p>
          <button
            type="button"
            aria-label={t('Cerrar el aviso')}
            onClick={(event) => {
              const button = event.currentTarget;
              const all = [...button.closest('.page-notes').querySelectorAll('button')];
              const back = cameFrom.current?.isConnected ? cameFrom.current : null;
              focusBeforeRemoving(button, all, back);
              notes.dismiss(note.id);
            }}
          >
            ×
          </button>
        </div>
      ))}
    </div>
  );
}

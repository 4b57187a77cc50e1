import { createAnnouncer } from './announcer.js';
import { t } from './i18n.js';

// The window's non-blocking notes: what the page has to tell the person
// without stopping anything. A modal alert stops the page's script, and with
// it the timer's tones, notifications and the soundtrack, until someone
// dismisses it; so background messages, and every message while a routine
// runs, become a note here. An alert that a click asked for while nothing
// runs stays an alert.
//
// Each note is {id, title, text}; the same title and text shown again moves
// the note to the end instead of stacking a copy.
export function createNotes({ alert }) {
  let notes = [];
  let running = false;
  let next = 1;
  const { subscribe, announce: emit } = createAnnouncer();

  function show(text, { title = t('Aviso') } = {}) {
    const id = next++;
    notes = [...notes.filter((n) => n.title !== title || n.text !== text), { id, title, text }];
    emit();
    return id;
  }

  return {
    get list() {
      return notes;
    },
    get running() {
      return running;
    },
    show,
    dismiss(id) {
      const kept = notes.filter((n) => n.id !== id);
      if (kept.length === notes.length) return;
      notes = kept;
      emit();
    },
    // The routine runs (ticking): from now on every message is a note.
    setRunning(flag) {
      running = Boolean(flag);
    },
    // A message to the person: a note when it comes from the background or a
    // routine runs, else the alert the click that asked for it expects.
    tell(text, { background = false, title } = {}) {
      if (background || running) show(text, { title });
      else alert(text);
    },
    subscribe,
  };
}

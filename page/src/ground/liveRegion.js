// The page's one polite live region (app/LiveRegionView.jsx): what a screen reader
// should say about a change nobody asked for with a key, such as an entry
// starting mid-run or a note appearing. `say(text)` adds a message; the view
// keeps the last few, each its own element, so two messages in the same
// moment are both read and the same text said twice is read twice.
import { createAnnouncer } from './announcer.js';
import { t } from './i18n.js';

export const KEPT_MESSAGES = 3;

export function createLiveRegion() {
  let messages = [];
  let next = 1;
  const { subscribe, announce } = createAnnouncer();
  return {
    // [{ id, text }], oldest first.
    get messages() {
      return messages;
    },
    say(text) {
      if (!text) return;
      messages = [...messages, { id: next++, text }].slice(-KEPT_MESSAGES);
      announce();
    },
    subscribe,
  };
}

// Says each note as it appears in `notes` (notes.js): its title and text. A
// note shown again (it moves to the end with a new id) is said again. Answers
// the function that stops following.
export function followNotes(notes, say) {
  let newest = Math.max(0, ...notes.list.map((n) => n.id));
  return notes.subscribe(() => {
    for (const note of notes.list) {
      if (note.id <= newest) continue;
      newest = note.id;
      say(t('{title}: {text}', { title: note.title, text: note.text }));
    }
  });
}

// Runs the soundtrack rules (rules.js) beside the interval timer. The timer
// calls in on its presses and ticks and never waits: each action is handed
// to the music source's adapter (webApiSource.js for Spotify, or a player of
// this computer) in order, one after the other (a pause must not overtake the
// start it follows), on promises the timer never sees. A refusal is fed back to the rules and told in the window's
// notes (ground/notes.js) under "Música de la rutina": a modal alert would stop
// the page's script, and with it the timer's tones, until the person
// dismissed it. The soundtrack keeps one note, which stays until dismissed or
// the next run starts.
//
// `source` is the adapter: view() (what the rules see), perform(action)
// answering { ok, kind, note, log }, dropStart(), onUserVolume(listener).
// Without one, `music` (the music panel) is driven through the Web API.
import { IDLE, step } from './rules.js';
import { readDip, writeDip } from './settings.js';
import { createWebApiSoundtrack } from './webApiSource.js';
import { createAnnouncer } from '../ground/announcer.js';
import { t } from '../ground/i18n.js';

export const NOTE_TITLE = t('Música de la rutina');

export function createSoundtrack({ music, notes, storage, console, source }) {
  const adapter = source ?? { ...createWebApiSoundtrack(music), onUserVolume: music.onUserVolume };
  let state = IDLE;
  let dip = readDip(storage);
  let noteId = null; // the soundtrack's note in `notes`, while shown
  let run = 0; // refusals of an earlier run no longer change the state
  let queue = Promise.resolve();
  const { subscribe, announce: emit } = createAnnouncer();
  const noteText = () => notes.list.find((n) => n.id === noteId)?.text ?? null;
  const tell = (text) => {
    if (noteId !== null) notes.dismiss(noteId);
    noteId = text === null ? null : notes.show(text, { title: NOTE_TITLE });
  };

  function perform(action) {
    const mine = run;
    queue = queue
      .then(() => adapter.perform(action))
      .then((answer) => {
        if (answer.ok) {
          if (answer.note) tell(answer.note);
          return;
        }
        console.log(`Soundtrack: ${action.kind} refused:`, answer.log ?? answer.kind);
        if (mine === run) handle({ type: 'failed', action, kind: answer.kind });
        if (answer.note) tell(answer.note);
      })
      .catch((error) => console.error('Soundtrack request failed:', error));
  }

  // Pause, Reset and the end drop a start of the run still waiting for a
  // device in the picker; in the queue, so a start still on its way is
  // dropped once it has opened the picker.
  function dropWaitingStart() {
    queue = queue
      .then(() => adapter.dropStart())
      .catch((error) => console.error('Soundtrack: the waiting start was not dropped:', error));
  }

  function handle(input) {
    try {
      const result = step(state, input, adapter.view(), dip);
      state = result.state;
      if (
        input.type === 'pause' ||
        input.type === 'reset' ||
        input.events?.some((e) => e.type === 'routine')
      )
        dropWaitingStart();
      for (const action of result.actions) perform(action);
    } catch (error) {
      console.error('Soundtrack failed:', error);
    }
  }

  adapter.onUserVolume(() => handle({ type: 'userVolume' }));

  return {
    // The text of the soundtrack's note, null when none is shown.
    get note() {
      return noteText();
    },
    get dip() {
      return dip;
    },
    subscribe,

    // An accepted Play: `fresh` from a stopped timer; `playlist` is the
    // routine's ({ id, name }) or null.
    play(fresh, playlist) {
      if (fresh) {
        run += 1;
        tell(null);
      }
      handle({ type: 'play', fresh, playlist });
    },
    pause: () => handle({ type: 'pause' }),
    reset: () => handle({ type: 'reset' }),
    // Every tick of the timer, with its events.
    tick(events, { now, leftMs, countIn, cueMs = 0 }) {
      handle({ type: 'tick', now, leftMs, countIn, events, cueMs });
    },

    setDip(value) {
      dip = writeDip(storage, value);
      emit();
      return dip;
    },
    dismissNote: () => tell(null),
  };
}

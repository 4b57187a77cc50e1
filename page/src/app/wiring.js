// The page's own wiring, made once when its script starts: the window's notes
// and live region, the kept files' stores, and stand-ins for the parts that
// come after the first drawing (ground/later.js), which take what is asked of
// them before they have come.
import { invoke } from '../ground/bridge.js';
import { t } from '../ground/i18n.js';
import { createFlag } from '../ground/flag.js';
import { laterPart, standIn } from '../ground/later.js';
import { createLiveRegion, followNotes } from '../ground/liveRegion.js';
import { createNotes } from '../ground/notes.js';
import { createCatalogue, createCatalogueStore } from '../catalogue/index.js';
import { earlyCoach } from '../coach/index.js';
import { createEarlyRead } from '../log/index.js';
import { MEDIA_EVENT } from '../media/index.js';
import { catchOpenRequests } from '../board/index.js';
import { createShortcutsState } from '../desktop/index.js';

// The desktop's media requests that come before the glue, handled as it comes.
export const earlyMedia = {
  events: [],
  keep: (event) => earlyMedia.events.push(event),
  stop: () => window.removeEventListener(MEDIA_EVENT, earlyMedia.keep),
};
window.addEventListener(MEDIA_EVENT, earlyMedia.keep);
// Routine files opened with Corvane or dropped on the window, kept until the
// routines' part has come.
export const openRequests = catchOpenRequests(window);
// Messages that must not stop a run (notes.js); one list for the whole window.
export const notes = createNotes({ alert: (text) => window.alert(text) });
// A part that could not be imported is said once; what waited for it is dropped.
const partFailed = (error) =>
  notes.show(t('Una parte de la página no se pudo cargar: {error}', { error: String(error) }));
// The music panel and the routine's soundtrack, with their views.
export const musicPart = laterPart(() => import('./parts/music.js'), { onFailure: partFailed });
const logPart = laterPart(() => import('../log/part.js'), { onFailure: partFailed });
// What a screen reader hears without asking: the run's changes, the board's
// keyboard actions and every new note.
export const live = createLiveRegion();
followNotes(notes, live.say);
// What the kept files' stores have to say (a damaged file, a failed save) comes
// from the background: always a note.
export const tellKept = (text, { title } = {}) => notes.show(text, { title });
export const catalogue = createCatalogue();
// The desktop's global shortcuts as last reported, for the settings menu.
export const desktopShortcuts = createShortcutsState();
export const catalogueStore = createCatalogueStore({
  invoke,
  session: window.sessionStorage,
  tell: tellKept,
});
// The log's writer: a run recorded before the log has come is kept until it has.
// The file is read at start-up all the same (`logRead.readEarly`), and the log
// takes that reading as it comes.
export const logRead = createEarlyRead(invoke);
export const trainingLog = standIn(
  logPart,
  (module) =>
    module.createTrainingLog({ invoke: logRead.invoke, console: window.console, tell: tellKept }),
  { queued: ['load', 'record'] },
);
// The settings menu's open flag: the page root draws it, the music panel
// flips and closes it.
export const settingsFlag = createFlag(false);
// The music panel (`panel.music`, once made) and the soundtrack, which the
// timer's presses and ticks reach at once: those that come before the panel
// are kept, in order, until it has come. The panel takes the kept sign-in as
// it is made, before the kept presses reach the soundtrack (startMusic.js).
export const panel = { music: null };
export const soundtrack = standIn(
  musicPart,
  (module) => {
    const made = module.startMusic({
      env: module.pageEnvironment({ notes, say: live.say }),
      setSettings: (value) => settingsFlag.set(value),
      notes,
      storage: window.localStorage,
      console: window.console,
    });
    panel.music = made.music;
    return made.soundtrack;
  },
  { queued: ['play', 'pause', 'reset', 'tick'] },
);
// The timer's engine, its sounds and the spoken coach, and what the reactions
// to a run use (the live region's run texts, the run's summary): a reaction
// runs only once the engine is there, and with it this part.
export const timerPart = laterPart(() => import('./parts/timer.js'), { onFailure: partFailed });
// The timer's sound output, once its part has come, shared with the spoken
// coach that decodes into it.
export const output = { sound: null };
export const coach = standIn(
  timerPart,
  (module) => {
    output.sound = module.createSound();
    return module.createCoach({
      invoke,
      decode: (bytes) => output.sound.context().decodeAudioData(bytes),
      storage: window.localStorage,
      tell: (text) => notes.show(text, { title: t('Voz') }),
    });
  },
  { queued: ['start', 'set', 'routineChanged'], early: earlyCoach(window.localStorage) },
);
// The reactions to a run (runReactions.js), made the first time a run needs
// them: a run only reacts once the timer's engine, and this with it, is there.
let runReactions = null;
export const reactions = () =>
  (runReactions ??= timerPart.module.createRunReactions({
    say: live.say,
    soundtrack,
    coach,
    trainingLog,
    notes,
  }));

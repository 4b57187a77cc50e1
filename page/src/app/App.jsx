import { useEffect, useRef, useState } from 'preact/hooks';
import { invoke } from '../ground/bridge.js';
import { CatalogueColumn } from '../catalogue/CatalogueColumn.jsx';
import { TrashTarget } from '../catalogue/TrashTarget.jsx';
import { createCatalogueStore } from '../catalogue/store.js';
import { createCatalogue } from '../catalogue/model.js';
import { RoutineBoard } from '../board/RoutineBoard.jsx';
import { clearEntries, dropName, moveEntry, removeEntry, setField } from '../board/model.js';
import { TimerControls } from '../timer/TimerControls.jsx';
import { useIntervalTimer } from '../timer/useIntervalTimer.js';
import { useGymView } from '../gym/useGymView.js';
import { GymButton } from '../gym/GymButton.jsx';
import { RoutinesButton } from '../board/RoutinesButton.jsx';
import { Gear } from '../music/Gear.jsx';
import { TrainingLogBlock } from '../log/TrainingLogBlock.jsx';
import { Footer } from './Footer.jsx';
import { createNotes } from '../ground/notes.js';
import { LiveRegion } from './LiveRegionView.jsx';
import { createLiveRegion, followNotes } from '../ground/liveRegion.js';
import { LIVE_TEXT } from '../board/liveTexts.js';
import { panelStyles, panelsFromWindowSize } from './layout.js';
import { useSubscription } from '../ground/useSubscription.js';
import { later, laterPart, standIn } from '../ground/later.js';
import { MEDIA_EVENT } from '../media/events.js';
import { t } from '../ground/i18n.js';
import { VoiceSetting } from '../coach/VoiceSetting.jsx';
import { readVoice } from '../coach/settings.js';

// Shown on demand, loaded after the first drawing (later.js).
const GymView = later(() => import('../gym/GymView.jsx'), 'GymView');
// The window's notes: the list is this script's (notes.js), from the start;
// the view draws what it holds once it has come.
const NoteArea = later(() => import('./NoteArea.jsx'), 'NoteArea');
const AddItemForm = later(() => import('../catalogue/AddItemForm.jsx'), 'AddItemForm');
// The kept routines, the board kept between starts, the "Rutinas" dialog and
// the media player glue.
const KeptRoutines = later(() => import('../board/KeptRoutines.jsx'), 'KeptRoutines');
// The desktop's media requests that come before the glue, handled as it comes.
const earlyMedia = {
  events: [],
  keep: (event) => earlyMedia.events.push(event),
  stop: () => window.removeEventListener(MEDIA_EVENT, earlyMedia.keep),
};
window.addEventListener(MEDIA_EVENT, earlyMedia.keep);
// Messages that must not stop a run (notes.js); one list for the whole window.
const notes = createNotes({ alert: (text) => window.alert(text) });
const tell = notes.tell;
// A part that could not be imported is said once; what waited for it is dropped.
const partFailed = (error) =>
  notes.show(t('Una parte de la página no se pudo cargar: {error}', { error: String(error) }));
// The music panel and the routine's soundtrack, with their views.
const musicPart = laterPart(() => import('./parts/music.js'), {
  onFailure: partFailed,
});
const SettingsBlock = later(musicPart, 'SettingsBlock');
const PlayerBar = later(musicPart, 'PlayerBar');
const logPart = laterPart(() => import('./parts/log.js'), {
  onFailure: partFailed,
});
// What a screen reader hears without asking: the run's changes, the board's
// keyboard actions and every new note.
const live = createLiveRegion();
followNotes(notes, live.say);
// What the kept files' stores have to say (a damaged file, a failed save) comes
// from the background: always a note.
const tellKept = (text, { title } = {}) => notes.show(text, { title });
const catalogueStore = createCatalogueStore({
  invoke,
  session: window.sessionStorage,
  tell: tellKept,
});
// The log's writer: a run recorded before the log has come is kept until it has.
// The file is read at start-up all the same (`readLogEarly`), and the log takes
// that reading as it comes.
let earlyLogRead = null;
const readLogEarly = () => {
  earlyLogRead = invoke('read_training_log');
  earlyLogRead.catch(() => {}); // the log tells of a failure once it has come
};
const logInvoke = (command, args) => {
  const read = command === 'read_training_log' ? earlyLogRead : null;
  earlyLogRead = null;
  return read ?? invoke(command, args);
};
const trainingLog = standIn(
  logPart,
  (module) =>
    module.createTrainingLog({ invoke: logInvoke, console: window.console, tell: tellKept }),
  { queued: ['load', 'record'] },
);
// The settings menu's open flag is the page root's state; the music panel
// flips it through this once both are there.
let setSettingsFlag = () => {};
// The music panel (`music`, once made) and the soundtrack, which the timer's
// presses and ticks reach at once: those that come before the panel are kept,
// in order, until it has come.
let music = null;
// The panel takes the kept sign-in as it is made, before the kept presses
// reach the soundtrack (startMusic.js).
const soundtrack = standIn(
  musicPart,
  (module) => {
    const made = module.startMusic({
      env: module.pageEnvironment({ notes }),
      setSettings: (value) => setSettingsFlag(value),
      notes,
      storage: window.localStorage,
      console: window.console,
    });
    music = made.music;
    return made.soundtrack;
  },
  { queued: ['play', 'pause', 'reset', 'tick'] },
);
const catalogue = createCatalogue();
// The timer's engine, its sounds and the spoken coach, and what the reactions
// to a run below use (the live region's run texts, the run's summary): a
// reaction runs only once the engine is there, and with it this part.
const timerPart = laterPart(() => import('./parts/timer.js'), {
  onFailure: partFailed,
});
const run = () => timerPart.module;
let runTracker = null;
const tracker = () => (runTracker ??= run().createRunTracker());
// The timer's sound output, once its part has come, shared with the spoken
// coach that decodes into it.
let sound = null;
const coach = standIn(
  timerPart,
  (module) => {
    sound = module.createSound();
    return module.createCoach({
      invoke,
      decode: (bytes) => sound.context().decodeAudioData(bytes),
      storage: window.localStorage,
      tell: (text) => notes.show(text, { title: t('Voz') }),
    });
  },
  {
    queued: ['start', 'set', 'routineChanged'],
    // Before the coach has come: the kept setting, no voice known yet, no
    // phrase ready.
    early: {
      get setting() {
        return this.voiceSetting();
      },
      get available() {
        return null;
      },
      voiceSetting() {
        const setting = readVoice(window.localStorage);
        return { ...setting, mode: setting.mode ?? 'tonos' };
      },
      mode() {
        return this.voiceSetting().mode;
      },
      half: () => readVoice(window.localStorage).half,
      audio: () => null,
      longestCueMs: () => 0,
    },
  },
);

// The page's root: holds the page-wide state, hands each part its values and
// operations, and runs the start-up sequence once after the first drawing.
export function App() {
  const [panels, setPanels] = useState({ panelWidth: 0, panelHeight: 0 });
  const [addItem, setAddItem] = useState(false);
  const items = useSubscription(catalogue, (c) => c.names);
  const [droppedItems, setDroppedItems] = useState([]);
  const [dragFlag, setDragFlag] = useState(false);
  const [itemTemp, setItemTemp] = useState(0);
  const [trashHover, setTrashHover] = useState(false);
  const [settings, setSettings] = useState(false);
  setSettingsFlag = setSettings;
  // Set once the music panel has come (after the first drawing).
  const [musicPanel, setMusicPanel] = useState(music);
  const timer = useIntervalTimer(
    droppedItems,
    {
      onRunStart: () => tracker().start(),
      // From Play until Reset or the end every message is a note (notes.js).
      onRunning: (running) => notes.setRunning(running),
      tell,
      onSleepNote: (text) => notes.show(text, { title: t('Rutina en pausa') }),
      onRunReset: (cycleMs) => recordRun(tracker().reset(cycleMs)),
      onPress: (action, fresh) => {
        live.say(run().pressAnnouncement(action, fresh, runState(timer.timer)));
        if (action === 'play') soundtrack.play(fresh, fresh ? kept()?.current()?.playlist : null);
        else if (action === 'pause') soundtrack.pause();
        else if (action === 'reset') soundtrack.reset();
      },
      onTick: (events, model, entries) => {
        live.say(run().tickAnnouncement(events, runState(model, entries)));
        for (const event of events) recordRun(tracker().onEvent(event));
        soundtrack.tick(events, {
          now: model.now(),
          leftMs: model.current(entries)?.leftMs ?? null,
          countIn: model.countIn,
          cueMs: coach.mode() === 'tonos' ? 0 : coach.longestCueMs(),
        });
      },
    },
    { engine: timerPart, sound: () => sound, voice: coach },
  );
  // A run holds the board from Play until Reset.
  const currentRunning = timer.running;
  const [routinesOpen, setRoutinesOpen] = useState(false);
  // The kept routines (useKeptRoutines.js) once they have come, else null.
  const keptRef = useRef(null);
  const kept = () => keptRef.current;

  // What the live region's run texts read from the timer (runTexts.js).
  function runState(model, entries = droppedItems) {
    return { entries, cycles: model.cycleCount, current: model.current(entries) };
  }
  const [gymOpen, setGymOpen] = useGymView();

  // A run that ended or was reset goes to the training log under the name of
  // the saved routine the board (or the given `board`) matches, if any.
  function recordRun(summary, board = undefined) {
    if (!summary) return;
    const routine = run().routineNameFor(
      kept()?.routines ?? [],
      board ?? run().snapshot(droppedItems, timer.timer.cycleCount, timer.timer.countIn),
    );
    trainingLog.record({ ...summary, routine }).catch(() => {});
  }

  // Once the kept board is on the board and the timer's engine has come, a
  // run an earlier load of the page kept is put back (timer/runRecord.js),
  // and from then on the record of this page's runs is kept.
  const [boardRead, setBoardRead] = useState(false);
  const latestEntries = useRef(droppedItems);
  latestEntries.current = droppedItems;
  useEffect(() => {
    if (!boardRead) return undefined;
    let stop = null;
    let live = true;
    timer.owner.ready.then((engine) => {
      if (!live) return;
      stop = run().keepRun({
        timer: engine,
        getEntries: () => latestEntries.current,
        tracker,
        recordRun,
        notes,
        storage: window.sessionStorage,
        location: window.location,
        history: window.history,
      });
    });
    return () => {
      live = false;
      stop?.();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once, when the kept board is read
  }, [boardRead]);

  function refreshWindowSize() {
    invoke('get_window_size')
      .then(([width, height]) =>
        setPanels(panelsFromWindowSize([width, height], window.devicePixelRatio)),
      )
      .catch((error) => console.error('Error getting window size:', error));
  }

  function loadCatalogue() {
    const mark = catalogue.beginLoad();
    catalogueStore
      .load((names) => catalogue.applyLoad(mark, names))
      .catch(() => {})
      .finally(() => catalogue.endLoad());
  }

  useEffect(() => {
    soundtrack.ready.then(() => setMusicPanel(music));
    readLogEarly();
    trainingLog.load().catch((error) => console.error('Registro de entrenamiento:', String(error)));
    refreshWindowSize();
    window.addEventListener('resize', refreshWindowSize);
    loadCatalogue();
    loadCatalogue();
    coach.start();
  }, []);

  function handlerAddItem() {
    setAddItem((open) => !open);
  }

  function handlerAddingItems(name) {
    if (name.trim() === '') return;
    catalogue.add(name);
    catalogueStore.add(name).catch(() => {});
  }

  function deleteItem() {
    catalogue.remove(itemTemp);
    setDragFlag(false);
    setItemTemp(0);
    setTrashHover(false);
    catalogueStore.replace(() => catalogue.names).catch(() => {});
  }

  function handleCatalogueDragStart(event, position, name) {
    event.dataTransfer.effectAllowed = 'move';
    event.dataTransfer.setData('text/plain', name);
    setDragFlag(true);
    setItemTemp(position);
  }

  function handleCatalogueDragEnd() {
    setDragFlag(false);
    setTrashHover(false);
  }

  function handleBoardDrop(name) {
    setDroppedItems((entries) =>
      dropName(entries, { name, fromCatalogue: dragFlag, running: currentRunning }),
    );
  }

  // Enter or Space on a catalogue item: the same as dropping it on the board.
  function handleCatalogueAdd(name) {
    const entries = dropName(droppedItems, { name, fromCatalogue: true, running: currentRunning });
    if (entries === droppedItems) {
      if (currentRunning) live.say(LIVE_TEXT.addRefused);
      return;
    }
    setDroppedItems(entries);
    live.say(LIVE_TEXT.added(name.trim()));
  }

  // Removing and moving an entry answer whether the board changed.
  function handleRemoveEntry(id) {
    const result = removeEntry(droppedItems, id, currentRunning);
    if (result.alert) {
      tell(result.alert);
      return false;
    }
    const gone = droppedItems.find((e) => e.id === id);
    setDroppedItems(result.entries);
    if (gone) live.say(LIVE_TEXT.removed(gone.name.trim()));
    return true;
  }

  function handleMoveEntry(id, delta) {
    const result = moveEntry(droppedItems, id, delta, currentRunning);
    if (result.alert) {
      tell(result.alert);
      return false;
    }
    if (result.entries === droppedItems) return false;
    setDroppedItems(result.entries);
    const at = result.entries.findIndex((e) => e.id === id);
    live.say(LIVE_TEXT.moved(result.entries[at].name.trim(), at + 1, result.entries.length));
    return true;
  }

  function handlerClearAllItems() {
    const result = clearEntries(droppedItems, currentRunning);
    if (result.alert) tell(result.alert);
    else setDroppedItems(result.entries);
  }

  function handleFieldInput(id, field, text) {
    setDroppedItems((entries) => setField(entries, id, field, text));
  }

  const sizes = panelStyles(panels);

  return (
    <>
      {addItem ? (
        <AddItemForm open onToggle={handlerAddItem} onAdd={handlerAddingItems} tell={tell} />
      ) : (
        // What the closed form leaves in the page: its overlay's empty box.
        <div />
      )}
      <Gear onGear={musicPanel ? musicPanel.handleGear : () => setSettings((open) => !open)} />
      {musicPanel && <SettingsBlock settings={settings} music={musicPanel} />}
      <main class="container">
        <div id="container-main">
          <section>
            <TimerControls
              timer={timer.timer}
              display={timer.display}
              onCountIn={timer.handleCountIn}
              entryCount={droppedItems.length}
              onFirst={timer.handleFirst}
              onReset={timer.handleReset}
              onNext={timer.handleNext}
              onExtend={timer.handleExtend}
              onCycleInput={timer.handleCycleInput}
              onClearAll={handlerClearAllItems}
              trash={dragFlag && <TrashTarget onHover={setTrashHover} onDelete={deleteItem} />}
            />
            <VoiceSetting coach={coach} />
            <RoutineBoard
              entries={droppedItems}
              borders={timer.timer.borders(droppedItems.length)}
              style={sizes.board}
              onDrop={handleBoardDrop}
              onRemove={handleRemoveEntry}
              onMove={handleMoveEntry}
              onFieldInput={handleFieldInput}
            />
          </section>
          <CatalogueColumn
            items={items}
            listStyle={sizes.list}
            highlighted={dragFlag && trashHover ? itemTemp : -1}
            onNewItem={handlerAddItem}
            onDragStart={handleCatalogueDragStart}
            onDragEnd={handleCatalogueDragEnd}
            onAdd={handleCatalogueAdd}
          />
        </div>
        {musicPanel && <PlayerBar music={musicPanel} />}
        <Footer />
        <NoteArea notes={notes} />
        <LiveRegion region={live} />
        {gymOpen && (
          <GymView owner={timer.owner} entries={droppedItems} onClose={() => setGymOpen(false)} />
        )}
        <KeptRoutines
          board={{
            entries: droppedItems,
            setEntries: setDroppedItems,
            timer,
            running: currentRunning,
            catalogueNames: catalogue.names,
            addItem: handlerAddingItems,
          }}
          keptRef={keptRef}
          open={routinesOpen}
          onClose={() => setRoutinesOpen(false)}
          music={musicPanel}
          soundtrack={musicPanel && soundtrack.real}
          tell={tell}
          tellKept={tellKept}
          media={earlyMedia}
          onBoardRead={() => setBoardRead(true)}
        />
        <TrainingLogBlock
          log={trainingLog}
          before={
            <>
              <GymButton onOpen={() => setGymOpen(true)} />
              <RoutinesButton onOpen={() => setRoutinesOpen(true)} />
            </>
          }
        />
      </main>
    </>
  );
}

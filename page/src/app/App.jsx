import { useEffect, useRef, useState } from 'preact/hooks';
import { invoke } from '../ground/bridge.js';
import { t } from '../ground/i18n.js';
import { later, laterPart } from '../ground/later.js';
import { useSubscription } from '../ground/useSubscription.js';
import { CatalogueColumn, TrashTarget, loadCatalogue, useCatalogue } from '../catalogue/index.js';
import { RoutineBoard, RoutinesButton, useBoard } from '../board/index.js';
import { TimerControls, useIntervalTimer } from '../timer/index.js';
import { GymButton, useGymView } from '../gym/index.js';
import { Gear } from '../music/index.js';
import { TrainingLogBlock } from '../log/index.js';
import { VoiceSetting } from '../coach/index.js';
import { ShortcutsItem, useDesktop } from '../desktop/index.js';
import { Footer } from './Footer.jsx';
import { LiveRegionView } from './LiveRegionView.jsx';
import { panelStyles, panelsFromWindowSize } from './layout.js';
import {
  catalogue,
  catalogueStore,
  coach,
  desktopShortcuts,
  earlyMedia,
  live,
  logRead,
  musicPart,
  notes,
  openRequests,
  output,
  panel,
  reactions,
  settingsFlag,
  soundtrack,
  tellKept,
  timerPart,
  trainingLog,
} from './wiring.js';

// Shown on demand, loaded after the first drawing (ground/later.js).
const GymView = later(() => import('../gym/part.js'), 'GymView');
// The window's notes: the list is this script's (ground/notes.js), from the
// start; the view draws what it holds once it has come.
const NoteArea = later(() => import('./NoteArea.jsx'), 'NoteArea');
const AddItemForm = later(() => import('../catalogue/part.js'), 'AddItemForm');
// The kept routines, the board kept between starts, the "Rutinas" dialog and
// the desktop's media player glue, which names the routine the board is.
const keptPart = laterPart(() => import('./parts/board.js'));
const KeptRoutines = later(keptPart, 'KeptRoutines');
const MediaPlayer = later(keptPart, 'MediaPlayer');
// The music panel's views, with the panel (app/parts/music.js).
const SettingsBlock = later(musicPart, 'SettingsBlock');
const PlayerBar = later(musicPart, 'PlayerBar');
const tell = notes.tell;

// The page's root: holds the page-wide state, hands each part its values and
// operations, and runs the start-up sequence once after the first drawing.
export function App() {
  const [panels, setPanels] = useState({ panelWidth: 0, panelHeight: 0 });
  const [addItem, setAddItem] = useState(false);
  const cat = useCatalogue(catalogue, catalogueStore);
  const [droppedItems, setDroppedItems] = useState([]);
  const settings = useSubscription(settingsFlag, (flag) => flag.value);
  // Set once the music panel has come (after the first drawing).
  const [musicPanel, setMusicPanel] = useState(panel.music);
  // The routine the board is, once the kept routines have come (for the
  // desktop's media controls).
  const [routineName, setRoutineName] = useState(null);
  const timer = useIntervalTimer(
    droppedItems,
    {
      onRunStart: () => reactions().start(),
      // From Play until Reset or the end every message is a note (notes.js).
      onRunning: (running) => notes.setRunning(running),
      tell,
      onSleepNote: (text) => notes.show(text, { title: t('Rutina en pausa') }),
      onRunReset: (cycleMs) => reactions().reset(cycleMs, now()),
      onPress: (action, fresh) => reactions().press(action, fresh, now()),
      onTick: (events, model, entries) => reactions().tick(events, model, entries, now()),
    },
    { engine: timerPart, sound: () => output.sound, voice: coach },
  );
  // A run holds the board from Play until Reset.
  const currentRunning = timer.running;
  const board = useBoard({
    entries: droppedItems,
    setEntries: setDroppedItems,
    running: currentRunning,
    tell,
    say: live.say,
  });
  const [routinesOpen, setRoutinesOpen] = useState(false);
  // The kept routines (useKeptRoutines.js) once they have come, else null.
  const keptRef = useRef(null);
  const kept = () => keptRef.current;

  // The board as a run's reactions read it (runReactions.js).
  const now = () => ({ entries: droppedItems, timer: timer.timer, kept: kept() });
  const [gymOpen, setGymOpen] = useGymView();

  // Once the kept board is on the board and the timer's engine has come, a
  // run an earlier load of the page kept is put back (timer/runRecord.js),
  // and from then on the record of this page's runs is kept.
  const [boardRead, setBoardRead] = useState(false);
  // The desktop's actions and files wait for the kept board (desktop/useDesktop.js).
  useDesktop(timer.owner, setGymOpen, desktopShortcuts, boardRead);
  const latestEntries = useRef(droppedItems);
  latestEntries.current = droppedItems;
  useEffect(() => {
    if (!boardRead) return undefined;
    let stop = null;
    let live = true;
    timer.owner.ready.then((engine) => {
      if (!live) return;
      stop = reactions().keepRuns(engine, now(), () => latestEntries.current, kept);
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

  useEffect(() => {
    soundtrack.ready.then(() => setMusicPanel(panel.music));
    logRead.readEarly();
    trainingLog.load().catch((error) => console.error('Registro de entrenamiento:', String(error)));
    refreshWindowSize();
    window.addEventListener('resize', refreshWindowSize);
    loadCatalogue(catalogue, catalogueStore);
    loadCatalogue(catalogue, catalogueStore);
    coach.start();
  }, []);

  function handlerAddItem() {
    setAddItem((open) => !open);
  }

  const sizes = panelStyles(panels);

  return (
    <>
      {addItem ? (
        <AddItemForm open onToggle={handlerAddItem} onAdd={cat.add} tell={tell} />
      ) : (
        // What the closed form leaves in the page: its overlay's empty box.
        <div />
      )}
      <Gear onGear={musicPanel ? musicPanel.handleGear : () => settingsFlag.set((open) => !open)} />
      {musicPanel && (
        <SettingsBlock
          settings={settings}
          music={musicPanel}
          extra={<ShortcutsItem shortcuts={desktopShortcuts} />}
        />
      )}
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
              onClearAll={board.clearAll}
              trash={
                cat.dragging && (
                  <TrashTarget onHover={cat.setTrashHover} onDelete={cat.deleteDragged} />
                )
              }
            />
            <VoiceSetting coach={coach} />
            <RoutineBoard
              entries={droppedItems}
              borders={timer.timer.borders(droppedItems.length)}
              style={sizes.board}
              onDrop={(name) => board.drop(name, cat.dragging)}
              onRemove={board.remove}
              onMove={board.move}
              onFieldInput={board.fieldInput}
              onTemplate={(template) => {
                // The templates are applied by the kept routines' part
                // (KeptRoutines.jsx), there soon after the first drawing.
                const refusal = kept()?.applyTemplate(template);
                if (refusal) tell(refusal);
              }}
            />
          </section>
          <CatalogueColumn
            items={cat.items}
            listStyle={sizes.list}
            highlighted={cat.highlighted}
            onNewItem={handlerAddItem}
            onDragStart={cat.dragStart}
            onDragEnd={cat.dragEnd}
            onAdd={board.add}
          />
        </div>
        {musicPanel && <PlayerBar music={musicPanel} />}
        <Footer />
        <NoteArea notes={notes} />
        <LiveRegionView region={live} />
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
            addItem: cat.add,
          }}
          keptRef={keptRef}
          open={routinesOpen}
          onClose={() => setRoutinesOpen(false)}
          music={musicPanel}
          soundtrack={musicPanel && soundtrack.real}
          tell={tell}
          tellKept={tellKept}
          onRoutineName={setRoutineName}
          onBoardRead={() => setBoardRead(true)}
          requests={openRequests}
          onShow={() => setRoutinesOpen(true)}
        />
        <MediaPlayer
          owner={timer.owner}
          entries={droppedItems}
          routineName={routineName}
          early={earlyMedia}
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

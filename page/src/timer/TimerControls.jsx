import { TimeDisplay } from './TimeDisplay.jsx';

// The time caption and display, the cycle field with the count-in switch, and
// the button group: Play or Pause, Reset, "Siguiente" and "+30 s" (active while
// an entry runs or is paused), the gym view's button, then "Borrar Todo" while
// the board has entries and the trash target while a catalogue item is dragged.
export function TimerControls({
  timer,
  display,
  entryCount,
  onFirst,
  onReset,
  canMove,
  onNext,
  onExtend,
  onGymView,
  onCycleInput,
  onCountIn,
  onClearAll,
  trash,
}) {
  const enabled = timer.buttonsEnabled(entryCount);
  const cycleValue = timer.cycleFieldValue;
  return (
    <>
      <div class="label-time">
        <label>Tiempo</label>
      </div>
      <div class="time">
        <TimeDisplay feed={display} />
      </div>
      <div id="container-control-time">
        <div class="cycle">
          <label for="cycle-field">Ciclo</label>{' '}
          <input
            id="cycle-field"
            type="number"
            min="0"
            max="99"
            value={cycleValue === null ? '' : String(cycleValue)}
            disabled={!timer.cycleFieldEnabled}
            onInput={(e) => onCycleInput(e.currentTarget.value)}
          />
          <label class="count-in" title="Tres pitidos en los últimos tres segundos de cada item">
            <input
              id="count-in"
              type="checkbox"
              checked={timer.countIn}
              onChange={(e) => onCountIn(e.currentTarget.checked)}
            />
            Cuenta regresiva
          </label>
        </div>
        {onGymView && (
          <button
            type="button"
            id="btn-gym"
            class="btn-gym"
            title="Vista de gimnasio, legible de lejos (F11)"
            aria-keyshortcuts="F11"
            onClick={onGymView}
          >
            Vista gimnasio
          </button>
        )}
        <div class="setbuttons">
          <button
            type="button"
            id="btn-play"
            title="Reproducir o pausar (Espacio)"
            aria-keyshortcuts="Space"
            disabled={!timer.firstButtonEnabled(entryCount)}
            onClick={onFirst}
          >
            {enabled ? timer.caption : 'Play'}
          </button>
          <button
            type="button"
            id="btn-reset"
            title="Reiniciar (R)"
            aria-keyshortcuts="R"
            disabled={!enabled}
            onClick={onReset}
          >
            Reset
          </button>
          <button
            type="button"
            id="btn-next"
            title="Pasar al siguiente item (N)"
            aria-keyshortcuts="N"
            disabled={!canMove}
            onClick={onNext}
          >
            Siguiente
          </button>
          <button
            type="button"
            id="btn-extend"
            title="30 segundos más para este item (+)"
            aria-label="30 segundos más"
            aria-keyshortcuts="+"
            disabled={!canMove}
            onClick={onExtend}
          >
            +30 s
          </button>
          {entryCount > 0 && (
            <button type="button" class="btn-clear-all" onClick={onClearAll}>
              <label>Borrar Todo</label>
            </button>
          )}
          {trash}
        </div>
      </div>
    </>
  );
}

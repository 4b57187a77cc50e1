// The time caption and display, the cycle field and the button group: Play or
// Pause, Reset, then "Borrar Todo" while the board has entries and the trash
// target while a catalogue item is dragged.
export function TimerControls({ timer, entryCount, onFirst, onReset, onCycleInput, onClearAll, trash }) {
  const enabled = timer.buttonsEnabled(entryCount);
  const cycleValue = timer.cycleFieldValue;
  return (
    <>
      <div class="label-time">
        <label>Tiempo</label>
      </div>
      <div class="time">
        <label id="time-display">{timer.display}</label>
      </div>
      <div id="container-control-time">
        <div class="cycle">
          Ciclo{' '}
          <input
            type="number"
            min="0"
            max="99"
            value={cycleValue === null ? '' : String(cycleValue)}
            disabled={!timer.cycleFieldEnabled}
            onInput={(e) => onCycleInput(e.currentTarget.value)}
          />
        </div>
        <div class="setbuttons">
          <button type="button" id="btn-play" disabled={!timer.firstButtonEnabled(entryCount)} onClick={onFirst}>
            {enabled ? timer.caption : 'Play'}
          </button>
          <button type="button" id="btn-reset" disabled={!enabled} onClick={onReset}>
            Reset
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

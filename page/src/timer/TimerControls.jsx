import { TimeDisplay } from './TimeDisplay.jsx';
import { t } from '../ground/i18n.js';

// The first timer button's text for the timer's caption ("Play" or "Pause",
// the action its next press runs). Both words are the Spanish interface's own.
export function captionText(caption) {
  return caption === 'Pause' ? t('Pause') : t('Play');
}

// Whether "Siguiente" and "+30 s" are enabled: from Play to the run's end.
// Between a cycle's last finish and the next cycle's start (one tick) they
// can do nothing, but a button disabled for that moment would drop the focus
// and the person's next Space would reach the page: a pause.
export const movesEnabled = (model) => model.phase === 'running' || model.phase === 'paused';

// The time caption and display, the cycle field with the count-in switch, and
// the button group: Play or Pause, Reset, "Siguiente" and "+30 s" (enabled
// from Play to the run's end), then "Borrar Todo" while
// the board has entries and the trash target while a catalogue item is dragged.
export function TimerControls({
  timer,
  display,
  entryCount,
  onFirst,
  onReset,
  onNext,
  onExtend,

  onCycleInput,
  onCountIn,
  onClearAll,
  trash,
}) {
  const enabled = timer.buttonsEnabled(entryCount);
  const moves = movesEnabled(timer);
  const cycleValue = timer.cycleFieldValue;
  return (
    <>
      <div class="label-time">
        <label>{t('Tiempo')}</label>
      </div>
      <div class="time">
        <TimeDisplay feed={display} />
      </div>
      <div id="container-control-time">
        <div class="cycle">
          <label for="cycle-field">{t('Ciclo')}</label>{' '}
          <input
            id="cycle-field"
            type="number"
            min="0"
            max="99"
            value={cycleValue === null ? '' : String(cycleValue)}
            disabled={!timer.cycleFieldEnabled}
            onInput={(e) => onCycleInput(e.currentTarget.value)}
          />
          <label
            class="count-in"
            title={t('Tres pitidos en los últimos tres segundos de cada item')}
          >
            <input
              id="count-in"
              type="checkbox"
              checked={timer.countIn}
              onChange={(e) => onCountIn(e.currentTarget.checked)}
            />
            {t('Cuenta regresiva')}
          </label>
        </div>
        <div class="setbuttons">
          <button
            type="button"
            id="btn-play"
            title={t('Reproducir o pausar (Espacio)')}
            aria-keyshortcuts="Space"
            disabled={!timer.firstButtonEnabled(entryCount)}
            onClick={onFirst}
          >
            {captionText(enabled ? timer.caption : 'Play')}
          </button>
          <button
            type="button"
            id="btn-reset"
            title={t('Reiniciar (R)')}
            aria-keyshortcuts="R"
            disabled={!enabled}
            onClick={onReset}
          >
            {t('Reset')}
          </button>
          <button
            type="button"
            id="btn-next"
            title={t('Pasar al siguiente item (N)')}
            aria-keyshortcuts="N"
            disabled={!moves}
            onClick={onNext}
          >
            {t('Siguiente')}
          </button>
          <button
            type="button"
            id="btn-extend"
            title={t('30 segundos más para este item (+)')}
            aria-label={t('30 segundos más')}
            aria-keyshortcuts="+"
            disabled={!moves}
            onClick={onExtend}
          >
            {t('+30 s')}
          </button>
          {entryCount > 0 && (
            <button type="button" class="btn-clear-all" onClick={onClearAll}>
              <label>{t('Borrar Todo')}</label>
            </button>
          )}
          {trash}
        </div>
      </div>
    </>
  );
}

import { TimeDisplay } from './TimeDisplay.jsx';
import { HintedButton } from './HintedButton.jsx';
import { buttonHints } from './buttonHints.js';
import { t } from '../ground/i18n.js';

// The first timer button's text for the timer's caption ("Play" or "Pause",
// the action its next press runs). Both words are the Spanish interface's own.
export function captionText(caption) {
  return caption === 'Pause' ? t('Pause') : t('Play');
}

// Whether "Siguiente" and "+30 s" are enabled: from Play to the run's end.
// Between a cycle's last finish and the next cycle's start (one tick) they
// can do nothing, but a button disabled for that moment would say so for a
// flash and turn a held press away.
export const movesEnabled = (model) => model.phase === 'running' || model.phase === 'paused';

// The time caption and display, the cycle field with the count-in switch, and
// the button group: Play or Pause, Reset, "Siguiente" and "+30 s" (enabled
// from Play to the run's end; each says why when it is not, buttonHints.js),
// then "Borrar Todo" while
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
  const hints = buttonHints(timer, entryCount, moves);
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
          <HintedButton
            id="btn-play"
            hint={hints.first}
            title={t('Reproducir o pausar (Espacio)')}
            aria-keyshortcuts="Space"
            onClick={onFirst}
          >
            {captionText(enabled ? timer.caption : 'Play')}
          </HintedButton>
          <HintedButton
            id="btn-reset"
            hint={hints.reset}
            title={t('Reiniciar (R)')}
            aria-keyshortcuts="R"
            onClick={onReset}
          >
            {t('Reset')}
          </HintedButton>
          <HintedButton
            id="btn-next"
            hint={hints.moves}
            title={t('Pasar al siguiente item (N)')}
            aria-keyshortcuts="N"
            onClick={onNext}
          >
            {t('Siguiente')}
          </HintedButton>
          <HintedButton
            id="btn-extend"
            hint={hints.moves}
            title={t('30 segundos más para este item (+)')}
            aria-label={t('30 segundos más')}
            aria-keyshortcuts="+"
            onClick={onExtend}
          >
            {t('+30 s')}
          </HintedButton>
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

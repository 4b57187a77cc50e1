import { useEffect, useRef } from 'preact/hooks';
import { useSubscription } from '../ground/useSubscription.js';
import { hideOthers, trapFocus } from '../ground/dialog.js';
import { gymViewFor } from './view.js';
import { t } from '../ground/i18n.js';
import { captionText, movesEnabled } from '../timer/partViews.js';

// The gym view: a full-window view readable from a few metres, over the page.
// It redraws with the timer's announcements and with its once-a-second display
// steps. The timer's buttons stay here; the page's keys (Space, R, N, +) keep
// working, since this is no dialog; Escape or F11 leaves (useGymView). While
// it is open the page under it is out of reach (dialog.js, hideOthers): Tab
// goes round the view's own buttons and a screen reader reads only the view
// and the page's live region. The view takes the focus, so Space plays or
// pauses rather than pressing the button that had it; on leaving, the focus
// goes back there.
export function GymView({ owner, entries, onClose }) {
  const root = useRef(null);
  useEffect(() => {
    const before = document.activeElement;
    const giveBack = hideOthers(root.current, [document.getElementById('live-region')]);
    root.current?.focus();
    return () => {
      giveBack();
      before?.focus?.();
    };
  }, []);
  useSubscription(owner);
  useSubscription(owner.display);
  const model = owner.model;
  const view = gymViewFor(model, entries);
  const count = entries.length;
  return (
    <div
      id="gym-view"
      ref={root}
      tabIndex={-1}
      class={`gym gym-${view.tone}`}
      role="region"
      aria-label={t('Vista gimnasio')}
      onKeyDown={(event) => {
        // (This web view reports Shift+Tab with the key "Unidentified".)
        if (event.key === 'Tab' || event.code === 'Tab') trapFocus(event, root.current);
      }}
    >
      <div class="gym-top">
        <span class="gym-cycle">{view.cycle}</span>
        <button type="button" class="gym-close" title={t('Salir (Esc o F11)')} onClick={onClose}>
          {t('Salir')}
        </button>
      </div>
      <div class="gym-name">{view.name}</div>
      <div class="gym-time" aria-live="off">
        {view.time}
      </div>
      <div class="gym-next">{view.next ? t('Después: {name}', { name: view.next }) : ' '}</div>
      <div class="gym-buttons">
        <button
          type="button"
          disabled={!model.firstButtonEnabled(count)}
          onClick={() => owner.pressFirst()}
        >
          {captionText(model.buttonsEnabled(count) ? model.caption : 'Play')}
        </button>
        <button
          type="button"
          disabled={!model.buttonsEnabled(count)}
          onClick={() => owner.pressReset()}
        >
          {t('Reset')}
        </button>
        <button type="button" disabled={!movesEnabled(model)} onClick={() => owner.pressNext()}>
          {t('Siguiente')}
        </button>
        <button
          type="button"
          aria-label={t('30 segundos más')}
          disabled={!movesEnabled(model)}
          onClick={() => owner.pressExtend()}
        >
          {t('+30 s')}
        </button>
      </div>
    </div>
  );
}

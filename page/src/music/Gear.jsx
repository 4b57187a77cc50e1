import { IconSettings } from '../ground/icons/gear.jsx';
import { t } from '../ground/i18n.js';

// The gear at the top left that flips the settings menu (`onGear`). Drawn by
// the page's root from its first drawing on, before the music panel has come.
export function Gear({ onGear }) {
  return (
    <section>
      <IconSettings
        id="setting-icon"
        size="35px"
        role="button"
        aria-label={t('Ajustes')}
        aria-hidden={undefined}
        tabindex="0"
        onClick={onGear}
        onKeyDown={(event) => {
          if (event.key === 'Enter' || event.key === ' ') {
            // The key is the gear's alone: Space must not also reach the timer's shortcut.
            event.preventDefault();
            event.stopPropagation();
            onGear();
          }
        }}
      />
    </section>
  );
}

import { useSubscription } from '../ground/useSubscription.js';
import { MAX_RATE, MIN_RATE } from './settings.js';
import { t } from '../ground/i18n.js';

const LABELS = { tonos: t('Tonos'), voz: t('Voz'), ambos: t('Ambos') };

// "Voz" beside the count-in switch: what marks each change (tones, the
// spoken coach, or both) and how fast the coach speaks. Without a Spanish
// voice only the tones can be chosen.
export function VoiceSetting({ coach }) {
  const setting = useSubscription(coach, (c) => c.setting);
  const available = coach.available !== false;
  return (
    <div class="voice-setting">
      <label for="voice-mode">{t('Voz')}</label>{' '}
      <select
        id="voice-mode"
        value={setting.mode}
        title={t('Qué marca cada cambio: tonos, la voz o ambos')}
        onChange={(e) => coach.set({ mode: e.currentTarget.value })}
      >
        {Object.entries(LABELS).map(([value, label]) => (
          <option key={value} value={value} disabled={!available && value !== 'tonos'}>
            {label}
          </option>
        ))}
      </select>{' '}
      <label class="voice-rate" title={t('Velocidad de la voz (palabras por minuto)')}>
        {t('Velocidad')}{' '}
        <input
          id="voice-rate"
          type="range"
          min={MIN_RATE}
          max={MAX_RATE}
          step="10"
          value={setting.rate}
          disabled={!available || setting.mode === 'tonos'}
          onChange={(e) => coach.set({ rate: Number(e.currentTarget.value) })}
        />
      </label>
    </div>
  );
}

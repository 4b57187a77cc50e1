import { useEffect, useState } from 'preact/hooks';
import { t, tParts } from '../ground/i18n.js';

// A saved routine's music: "Sin música" or one of the account's playlists
// (the playlist browser's list). A playlist chosen earlier stays offered
// under its kept name while the list is not loaded or no longer holds it.
export function RoutineMusic({ routine, playlists, onChoose }) {
  const chosen = routine.playlist ?? null;
  const options =
    chosen && !playlists.some((p) => p.id === chosen.id)
      ? [...playlists, { id: chosen.id, name: chosen.name || t('Lista guardada') }]
      : playlists;
  const id = `routine-music-${routine.name}`;

  function handleChange(event) {
    const value = event.currentTarget.value;
    onChoose(options.find((p) => p.id === value) ?? null);
  }

  return (
    <div class="routine-music">
      <label for={id}>{t('Música')}</label>
      <select id={id} value={chosen?.id ?? ''} onChange={handleChange}>
        <option value="">{t('Sin música')}</option>
        {options.map((p) => (
          <option key={p.id} value={p.id}>
            {p.name}
          </option>
        ))}
      </select>
    </div>
  );
}

// How far the music goes down under the timer's tones. The fields take effect
// when left or on Enter (which must not save a routine).
export function DipSetting({ dip, onChange }) {
  const [text, setText] = useState({ percent: String(dip.percent), floor: String(dip.floor) });
  useEffect(() => {
    setText({ percent: String(dip.percent), floor: String(dip.floor) });
  }, [dip.percent, dip.floor]);

  function commit(next) {
    const clean = onChange({ percent: next.percent, floor: next.floor });
    setText({ percent: String(clean.percent), floor: String(clean.floor) });
  }

  const field = (key, label) => (
    <input
      id={`dip-${key}`}
      type="number"
      min="0"
      max="100"
      aria-label={label}
      value={text[key]}
      onInput={(e) => setText({ ...text, [key]: e.currentTarget.value })}
      onChange={(e) => commit({ ...text, [key]: e.currentTarget.value })}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          commit({ ...text, [key]: e.currentTarget.value });
        }
      }}
    />
  );

  return (
    <fieldset class="routines-dip">
      <legend>{t('Música durante los pitidos')}</legend>
      <p>
        {tParts(
          'Mientras suena en este ordenador, la música baja al {percent} % de su volumen en los últimos segundos de cada item, y nunca por debajo del {floor} %.',
          {
            percent: field('percent', t('Porcentaje del volumen durante los pitidos')),
            floor: field('floor', t('Volumen mínimo durante los pitidos')),
          },
        )}
      </p>
    </fieldset>
  );
}

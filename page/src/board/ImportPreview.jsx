import { summary } from '../routine/part.js';
import { t } from '../ground/i18n.js';

// What a routine file holds, shown in "Rutinas" before anything is kept: its
// name, items with their durations, cycles and playlist, then "Añadir a mis
// rutinas" or "Descartar". Every text from the file is shown as text.
export function ImportPreview({ pending, onAccept, onDiscard }) {
  const { file, routine } = pending;
  const time = (e) => `${e.minutes || '0'}:${String(e.seconds || '0').padStart(2, '0')}`;
  return (
    <section class="routine-import" aria-labelledby="routine-import-title">
      <h3 id="routine-import-title">{t('Importar «{file}»', { file })}</h3>
      <p>
        <span class="routine-name">{routine.name}</span>{' '}
        <span class="routine-summary">{summary(routine)}</span>
      </p>
      <ol class="routine-import-entries">
        {routine.entries.slice(0, 20).map((e, i) => (
          <li key={i}>
            {e.name} {time(e)}
          </li>
        ))}
        {routine.entries.length > 20 && (
          <li class="routine-import-more">{t('y {n} más', { n: routine.entries.length - 20 })}</li>
        )}
      </ol>
      {routine.playlist && (
        <p class="routine-import-playlist">
          {t('Música: {name}', { name: routine.playlist.name || routine.playlist.id })}
        </p>
      )}
      <div>
        <button type="button" class="btn-import-accept" onClick={onAccept}>
          {t('Añadir a mis rutinas')}
        </button>
        <button type="button" class="btn-import-discard" onClick={onDiscard}>
          {t('Descartar')}
        </button>
      </div>
    </section>
  );
}

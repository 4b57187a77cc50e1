import { useEffect, useRef, useState } from 'preact/hooks';
import { dailyMinutes, formatMinutes, routineLabel, weekTotals } from './model.js';
import { WeekChart } from './WeekChart.jsx';
import { language, t } from '../ground/i18n.js';

const when = (iso) =>
  new Date(iso).toLocaleString(language(), {
    weekday: 'short',
    day: 'numeric',
    month: 'short',
    hour: '2-digit',
    minute: '2-digit',
  });

// The "Registro" view: this week and the one before, the last four weeks as a
// chart, the last sessions, and the CSV export.
export function TrainingLogView({ records, sessions, onExport, onClose }) {
  const [note, setNote] = useState(null);
  // Closed (its X, Escape, "Registro") with the focus inside, the view gives
  // it to "Registro", which opens it again: not to the page itself.
  const view = useRef(null);
  useEffect(
    () => () => {
      if (view.current?.contains(document.activeElement))
        document.getElementById('log-open')?.focus();
    },
    [],
  );
  const now = Date.now();
  const totals = weekTotals(records, now);

  async function handleExport() {
    setNote(t('Eligiendo dónde guardar…'));
    try {
      const path = await onExport();
      setNote(path ? t('Guardado en {path}', { path }) : null);
    } catch (error) {
      setNote(t('No se pudo exportar: {error}', { error: String(error) }));
    }
  }

  return (
    <section id="training-log" ref={view} aria-label={t('Registro de entrenamiento')}>
      <div class="log-header">
        <h2>{t('Registro')}</h2>
        <button type="button" onClick={onClose} aria-label={t('Cerrar el registro')}>
          X
        </button>
      </div>
      <p class="log-totals">
        <span>
          {t('Esta semana:')} <strong>{formatMinutes(totals.thisWeek)} min</strong>
        </span>
        <span>
          {t('Semana anterior:')} <strong>{formatMinutes(totals.previousWeek)} min</strong>
        </span>
      </p>
      <WeekChart days={dailyMinutes(records, now)} />
      {sessions.length === 0 ? (
        <p class="log-empty">{t('Todavía no hay entrenamientos registrados.')}</p>
      ) : (
        <table class="log-sessions">
          <thead>
            <tr>
              <th>{t('Cuándo')}</th>
              <th>{t('Rutina')}</th>
              <th>{t('Entradas')}</th>
              <th>{t('Ciclos')}</th>
              <th>{t('Minutos')}</th>
            </tr>
          </thead>
          <tbody>
            {sessions.map((s, i) => (
              <tr key={`${s.at}-${i}`}>
                <td>{when(s.at)}</td>
                <td>{routineLabel(s.routine)}</td>
                <td>{s.entries}</td>
                <td>{s.cycles}</td>
                <td>{formatMinutes(s.activeSeconds / 60)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <div class="log-actions">
        <button type="button" onClick={handleExport} disabled={records.length === 0}>
          {t('Exportar CSV')}
        </button>
        {note && <span class="log-note">{note}</span>}
      </div>
    </section>
  );
}

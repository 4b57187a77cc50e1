import { formatMinutes } from './model.js';
import { language, t } from '../ground/i18n.js';

const WIDTH = 560;
const HEIGHT = 160;
const TOP = 16;
const BOTTOM = 22;

// Training minutes per day as bars, oldest at the left, today at the right;
// a label under every Monday and today, the tallest day's minutes at the top.
export function WeekChart({ days }) {
  const most = Math.max(1, ...days.map((d) => d.minutes));
  const slot = WIDTH / days.length;
  const plot = HEIGHT - TOP - BOTTOM;
  return (
    <svg
      class="log-chart"
      viewBox={`0 0 ${WIDTH} ${HEIGHT}`}
      role="img"
      aria-label={t('Minutos de entrenamiento por día en las últimas cuatro semanas')}
    >
      <line class="log-chart-axis" x1="0" x2={WIDTH} y1={HEIGHT - BOTTOM} y2={HEIGHT - BOTTOM} />
      <text class="log-chart-label" x="0" y="11">
        {`${formatMinutes(most)} min`}
      </text>
      {days.map((d, i) => {
        const height = (d.minutes / most) * plot;
        const x = i * slot + slot * 0.15;
        const date = new Date(`${d.day}T12:00:00`);
        const labelled = date.getDay() === 1 || i === days.length - 1;
        return (
          <g key={d.day}>
            <rect
              class={i === days.length - 1 ? 'log-chart-bar log-chart-today' : 'log-chart-bar'}
              x={x}
              y={HEIGHT - BOTTOM - height}
              width={slot * 0.7}
              height={height}
            >
              <title>{`${d.day}: ${formatMinutes(d.minutes)} min`}</title>
            </rect>
            {labelled && (
              <text
                class="log-chart-label"
                x={i === days.length - 1 ? x + slot * 0.7 : x + slot * 0.35}
                y={HEIGHT - 6}
                text-anchor={i === days.length - 1 ? 'end' : 'middle'}
              >
                {date.toLocaleDateString(language(), { day: 'numeric', month: 'numeric' })}
              </text>
            )}
          </g>
        );
      })}
    </svg>
  );
}

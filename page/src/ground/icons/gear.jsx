// The settings gear, drawn from the first drawing on (music.jsx holds the
// music panel's other icons, which come later).
import { icon } from './Icon.jsx';

// A gear of eight teeth with a round hole in its centre.
export const IconSettings = icon(
  'M19 10.31L21.39 10.57L21.39 13.43L19 13.69L18.15 15.75L19.65 17.63L17.63 19.65L15.75 18.15L13.69 19L13.43 21.39L10.57 21.39L10.31 19L8.25 18.15L6.37 19.65L4.35 17.63L5.85 15.75L5 13.69L2.61 13.43L2.61 10.57L5 10.31L5.85 8.25L4.35 6.37L6.37 4.35L8.25 5.85L10.31 5L10.57 2.61L13.43 2.61L13.69 5L15.75 5.85L17.63 4.35L19.65 6.37L18.15 8.25Z M9 12a3 3 0 1 0 6 0a3 3 0 1 0 -6 0',
  { 'stroke-width': '1.6' },
);

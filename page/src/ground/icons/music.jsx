// Icons of the music panel. Outline strokes, except where a filled shape reads better.
import { icon } from './Icon.jsx';

// Books standing on a shelf: two upright, one leaning.
export const IconLibrary = icon('M4 4h3v16H4zM9 4h3v16H9zM14.5 5.2l2.9-.8 3.4 14.7-2.9.7z');

// An arrow leaving a door frame to the right.
export const IconLogout = icon(
  'M14 8V6a2 2 0 0 0-2-2H5a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h7a2 2 0 0 0 2-2v-2 M9 12h12M18 9l3 3-3 3',
);

// An arrow entering a door frame from the left.
export const IconLogin = icon('M14 4h5a2 2 0 0 1 2 2v12a2 2 0 0 1-2 2h-5 M3 12h12M12 9l3 3-3 3');

// Three lines with a dot before each.
export const IconList = icon('M9 6h11M9 12h11M9 18h11M4.5 6h.01M4.5 12h.01M4.5 18h.01');

// An arrow pointing left.
export const IconArrowBack = icon('M20 12H4M10 6l-6 6 6 6');

// A sheet of paper with a folded corner and a note on it.
export const IconFileMusic = icon(
  'M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z M14 3v5h5 M9 16.5a1.5 1.5 0 1 0 3 0a1.5 1.5 0 1 0 -3 0 M12 16.5V11l3 1',
);

// A loudspeaker beside a phone: the account's playback devices.
export const IconDevices = icon(
  'M5 4h6a2 2 0 0 1 2 2v12a2 2 0 0 1 -2 2h-6a2 2 0 0 1 -2 -2v-12a2 2 0 0 1 2 -2z M5.5 14a2.5 2.5 0 1 0 5 0a2.5 2.5 0 1 0 -5 0 M8 8h.01 M17 8h3a1 1 0 0 1 1 1v10a1 1 0 0 1 -1 1h-3a1 1 0 0 1 -1 -1v-10a1 1 0 0 1 1 -1z M18.5 17h.01',
);

// Two arrows crossing on their way to the right.
export const IconShuffle = icon(
  'M3 7h3.5a4 4 0 0 1 3.3 1.8l4.4 6.4a4 4 0 0 0 3.3 1.8H21 M3 17h3.5a4 4 0 0 0 3.3-1.8l.4-.6M13.8 8.8l.4-.6A4 4 0 0 1 17.5 7H21 M18 4l3 3-3 3M18 14l3 3-3 3',
);

// Three four-pointed stars of different sizes.
export const IconSparkles = icon(
  'M10 4l1.6 4.4L16 10l-4.4 1.6L10 16l-1.6-4.4L4 10l4.4-1.6z M18 2l.8 2.2L21 5l-2.2.8L18 8l-.8-2.2L15 5l2.2-.8z M18 15l.7 1.8 1.8.7-1.8.7L18 20l-.7-1.8-1.8-.7 1.8-.7z',
  { fill: 'currentColor', 'stroke-width': '1' },
);

// A bar at the left and a triangle pointing to it.
export const IconSkipBack = icon('M19 5v14L8 12zM5 5v14');

// A triangle pointing right.
export const IconPlay = icon('M7 4v16l13-8z');

// Two upright bars.
export const IconPause = icon(
  'M7 5h2a1 1 0 0 1 1 1v12a1 1 0 0 1 -1 1h-2a1 1 0 0 1 -1 -1v-12a1 1 0 0 1 1 -1z M15 5h2a1 1 0 0 1 1 1v12a1 1 0 0 1 -1 1h-2a1 1 0 0 1 -1 -1v-12a1 1 0 0 1 1 -1z',
);

// A triangle pointing to a bar at the right.
export const IconSkipForward = icon('M5 5v14l11-7zM19 5v14');

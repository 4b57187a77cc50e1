// Outline icons of the catalogue and the board.
import { icon } from './Icon.jsx';

// Three lines, the lowest one short, with a plus at its right end.
export const IconListPlus = icon('M3 6h15M3 12h15M3 18h9M18 15v6M15 18h6');

// A plus inside a circle outline.
export const IconCirclePlus = icon('M3 12a9 9 0 1 0 18 0a9 9 0 1 0 -18 0 M12 8v8M8 12h8');

// A waste bin with a cross on its body.
export const IconTrashX = icon(
  'M4 7h16M10 3h4a1 1 0 0 1 1 1v3H9V4a1 1 0 0 1 1-1z M6 7l1 12a2 2 0 0 0 2 2h6a2 2 0 0 0 2-2l1-12 M10 11l4 5M14 11l-4 5',
);

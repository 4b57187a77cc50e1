// Outline icons of the catalogue and the board.
import { Icon } from './Icon.jsx';

// Three lines, the lowest one short, with a plus at its right end.
export function IconListPlus(props) {
  return (
    <Icon {...props}>
      <path d="M3 6h15M3 12h15M3 18h9M18 15v6M15 18h6" />
    </Icon>
  );
}

// A plus inside a circle outline.
export function IconCirclePlus(props) {
  return (
    <Icon {...props}>
      <circle cx="12" cy="12" r="9" />
      <path d="M12 8v8M8 12h8" />
    </Icon>
  );
}

// A waste bin with a cross on its body.
export function IconTrashX(props) {
  return (
    <Icon {...props}>
      <path d="M4 7h16M10 3h4a1 1 0 0 1 1 1v3H9V4a1 1 0 0 1 1-1z" />
      <path d="M6 7l1 12a2 2 0 0 0 2 2h6a2 2 0 0 0 2-2l1-12" />
      <path d="M10 11l4 5M14 11l-4 5" />
    </Icon>
  );
}

// The page's icons: one frame, a 24-unit square in the current text colour,
// 1 em unless sized, with round outline strokes, and each icon only its path
// (icons.jsx, music.jsx). `frame` changes the frame for one icon (a filled
// shape passes `fill`); the caller's props (size, style, class) come last.
export function Icon({ size = '1em', children, fill = 'none', ...rest }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill={fill}
      stroke="currentColor"
      stroke-width="2"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
      {...rest}
    >
      {children}
    </svg>
  );
}

// An icon component drawing the path data `d` in the frame (circles and
// rounded boxes are written as arcs, several shapes as one path's subpaths).
export function icon(d, frame = {}) {
  return function DrawnIcon(props) {
    return (
      <Icon {...frame} {...props}>
        <path d={d} />
      </Icon>
    );
  };
}

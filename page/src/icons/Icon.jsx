// The frame every icon is drawn in: a 24-unit square in the current text colour,
// 1 em unless sized, with round outline strokes (a filled shape passes `fill`).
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

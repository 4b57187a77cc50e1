// Panel sizes from the window size. The native side answers the window's inner
// size in physical pixels; dividing by devicePixelRatio gives the CSS pixels the
// page lays out in, so the panels fit the window at any display scale.

export function panelsFromWindowSize([width, height], devicePixelRatio = 1) {
  const ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
  return { panelWidth: width / ratio - 220, panelHeight: height / ratio - 100 };
}

// Inline sizes for the routine board and the catalogue list box. A negative
// length is left out, so the element keeps its style-sheet size.
export function panelStyles({ panelWidth, panelHeight }) {
  const px = (value) => (value >= 0 ? `${value}px` : undefined);
  const clean = (style) =>
    Object.fromEntries(Object.entries(style).filter(([, v]) => v !== undefined));
  return {
    board: clean({ width: px(panelWidth), height: px(panelHeight - 109) }),
    list: clean({ height: px(panelHeight - 109.5) }),
  };
}

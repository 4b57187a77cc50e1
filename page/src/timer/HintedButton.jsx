// A button that says why it takes no press. While `hint` is set the button is
// marked disabled for assistive technology (aria-disabled) but keeps its
// place in the Tab order, so the keyboard can reach it and hear the reason
// (its accessible description); a press does nothing. The hint shows as a
// tooltip under the button on hover and on focus. `title`, the button's own
// tooltip (what it does and its key), stays: the hint is the description.
export function HintedButton({ id, hint, title, onClick, children, ...rest }) {
  const hintId = `${id}-hint`;
  const off = Boolean(hint);
  return (
    <span class="hinted">
      <button
        type="button"
        id={id}
        title={title}
        aria-disabled={off ? 'true' : 'false'}
        aria-describedby={off ? hintId : undefined}
        onClick={(event) => {
          if (!off) onClick(event);
        }}
        {...rest}
      >
        {children}
      </button>
      {off && (
        <span id={hintId} role="tooltip" class="button-hint">
          {hint}
        </span>
      )}
    </span>
  );
}

import { useEffect, useReducer } from 'preact/hooks';

// Redraws the calling view whenever `source` announces a change, and answers
// `read(source)`: what the view draws is always read afresh from its owner,
// never copied into the view's own state. `source.subscribe(listener)`
// answers the function that ends the subscription (the timer, the catalogue,
// the music panel, the notes, the training log, a feed).
export function useSubscription(source, read = () => undefined) {
  const [, redraw] = useReducer((n) => n + 1, 0);
  useEffect(() => source.subscribe(() => redraw()), [source]);
  return read(source);
}

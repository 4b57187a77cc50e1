import { useEffect, useRef } from 'preact/hooks';
import { EntryCard } from './EntryCard.jsx';
import { EMPTY_BOARD_ID, EmptyBoard } from './EmptyBoard.jsx';
import { t } from '../ground/i18n.js';

const BOARD_NAME = t('Rutina');
const CARD_HINT = t('Alt+Flecha arriba o abajo: mover; Suprimir: quitar');

// The drop area holding the routine's entry cards. Any drag may hover it; the
// shell decides whether a drop adds an entry. For the keyboard it is a list
// of cards: `onMove(id, delta)` and `onRemove(id)` answer whether the board
// changed, and then the focus follows: it stays on what was moved (the card,
// or the field inside it), and after a removal goes to the card now in that
// place, else the one before, else the empty board. Empty, it says how to
// fill it and offers the templates (`onTemplate`).
export function RoutineBoard({
  entries,
  borders,
  style,
  onDrop,
  onRemove,
  onMove,
  onFieldInput,
  onTemplate,
}) {
  const board = useRef(null);
  const refocus = useRef(null);

  useEffect(() => {
    const want = refocus.current;
    refocus.current = null;
    if (!want || !board.current) return;
    if (want.element) {
      if (want.element.isConnected && document.activeElement !== want.element) want.element.focus();
      return;
    }
    const cards = board.current.querySelectorAll('.item-draggabled');
    (cards[Math.min(want.index, cards.length - 1)] ?? board.current).focus();
  }, [entries]);

  function handleDragOver(event) {
    event.preventDefault();
  }

  function handleDrop(event) {
    event.preventDefault();
    onDrop(event.dataTransfer ? event.dataTransfer.getData('text/plain') : '');
  }

  function move(id, delta) {
    const active = document.activeElement;
    if (onMove(id, delta)) refocus.current = { element: active };
  }

  function remove(id, index) {
    if (onRemove(id)) refocus.current = { index };
  }

  return (
    <>
      <div
        ref={board}
        class="container-items"
        role="list"
        aria-label={BOARD_NAME}
        aria-describedby={entries.length === 0 ? EMPTY_BOARD_ID : undefined}
        tabIndex={-1}
        style={style}
        onDragOver={handleDragOver}
        onDrop={handleDrop}
      >
        {entries.map((entry, i) => (
          <EntryCard
            key={entry.id}
            entry={entry}
            border={borders[i]}
            onRemove={() => remove(entry.id, i)}
            onMove={(delta) => move(entry.id, delta)}
            onFieldInput={(field, text) => onFieldInput(entry.id, field, text)}
          />
        ))}
        {entries.length === 0 && <EmptyBoard onTemplate={onTemplate} />}
      </div>
      <span id="board-card-hint" class="visually-hidden">
        {CARD_HINT}
      </span>
    </>
  );
}

import { useEffect, useState } from 'preact/hooks';

// Whether the gym view is open: F11 opens and closes it, Escape closes it
// (not while a dialog is open, which Escape closes first). Answers
// [open, setOpen].
export function useGymView() {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    const handleKey = (event) => {
      if (event.key === 'F11') {
        event.preventDefault();
        setOpen((was) => !was);
      } else if (event.key === 'Escape' && !document.querySelector('[role="dialog"]')) {
        setOpen(false);
      }
    };
    document.addEventListener('keydown', handleKey);
    return () => document.removeEventListener('keydown', handleKey);
  }, []);
  return [open, setOpen];
}

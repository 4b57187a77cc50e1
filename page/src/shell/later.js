import { h } from 'preact';
import { useEffect, useState } from 'preact/hooks';

// A view kept out of the script the page needs for its first drawing: its
// module is a chunk of its own, imported once the page has drawn (so opening it
// later finds it ready) or when first shown, whichever comes first. Until the
// module is there the view draws nothing.
//   const GymView = later(() => import('../gym/GymView.jsx'), 'GymView');
export function later(load, name) {
  let loaded = null;
  let loading = null;
  const fetch = () => {
    loading ??= load().then((module) => (loaded = module[name]));
    return loading;
  };
  // After the first drawing: two frames, then a quiet moment.
  globalThis.requestAnimationFrame?.(() => requestAnimationFrame(() => setTimeout(fetch, 0)));

  function Later(props) {
    const [view, setView] = useState(() => loaded);
    useEffect(() => {
      if (view) return undefined;
      let live = true;
      fetch().then((found) => live && setView(() => found));
      return () => {
        live = false;
      };
    }, [view]);
    return view ? h(view, props) : null;
  }
  return Later;
}

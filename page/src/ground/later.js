import { h } from 'preact';
import { useEffect, useState } from 'preact/hooks';

// What the page loads after its first drawing. Its script for that drawing is
// kept small: the views and services not on it (the music panel, the log, the
// dialogs, the timer's engine and sounds...) are chunks of their own, imported
// once the page has drawn, so they are normally there before a person can use
// them, or at once when something needs them earlier. Still embedded in the
// executable: nothing comes from the network.

// Runs `fn` once the page has drawn: two frames, then a quiet moment. Without
// frames (tests, a hidden window) on the next turn.
export function afterFirstDrawing(fn) {
  const frame = globalThis.requestAnimationFrame;
  if (!frame || globalThis.document?.hidden) setTimeout(fn, 0);
  else frame(() => frame(() => setTimeout(fn, 0)));
}

// A module imported after the first drawing, or at once when `load()` is
// called first. `module` is null until it is there; `load()` starts the import
// if need be and answers the promise of the module, which `loaded` is without
// starting anything. An import that fails is final: `loaded` then never
// settles, `failed` answers the error and `onFailure(error)` runs, once.
export function laterPart(load, { soon = afterFirstDrawing, onFailure = () => {} } = {}) {
  let started = false;
  let arrived;
  let gaveUp;
  const part = {
    module: null,
    loaded: new Promise((resolve) => (arrived = resolve)),
    failed: new Promise((resolve) => (gaveUp = resolve)),
    load() {
      if (!started) {
        started = true;
        load().then(
          (module) => {
            part.module = module;
            arrived(module);
          },
          (error) => {
            console.error('A part of the page could not be loaded:', error);
            gaveUp(error);
            onFailure(error);
          },
        );
      }
      return part.loaded;
    },
  };
  soon(() => part.load());
  return part;
}

// An object the page's first script hands out in place of one made by a later
// module: `make(module)` makes the real one once `part` is there. Until then
// each method named in `queued` is kept, in order, and run on the real one as
// soon as it is made (a call that answers a promise answers one of what the
// real call answers); such a call also starts the import, as the real object
// is wanted now. `early` gives the rest their answers before (methods, and
// getters reading the state the page shows meanwhile); `subscribe(listener)`
// before then keeps the listener, which then hears the real object, and once
// at its coming. Afterwards every call goes to the real object; `real` is it
// (null before) and `ready` the promise of it. Should the part fail to come
// (laterPart's `failed`, which the part tells), the kept calls are dropped,
// each answering undefined, and so is every queued call after them.
export function standIn(part, make, { queued = [], early = {} } = {}) {
  let real = null;
  let gone = false;
  const waiting = [];
  const listeners = new Map(); // listener -> its unsubscribe from the real one
  const ready = part.loaded.then((module) => {
    real = make(module);
    for (const { name, args, answer } of waiting.splice(0)) {
      try {
        answer(real[name](...args));
      } catch (error) {
        console.error(`${name} failed:`, error);
        answer(undefined);
      }
    }
    for (const listener of listeners.keys()) {
      listeners.set(listener, real.subscribe(listener));
      listener();
    }
    return real;
  });
  part.failed?.then(() => {
    gone = true;
    for (const { answer } of waiting.splice(0)) answer(undefined);
  });
  const object = {
    get real() {
      return real;
    },
    ready,
    subscribe(listener) {
      if (real) return real.subscribe(listener);
      listeners.set(listener, null);
      return () => {
        listeners.get(listener)?.();
        listeners.delete(listener);
      };
    },
  };
  for (const name of queued) {
    object[name] = (...args) => {
      if (real) return real[name](...args);
      if (gone) return Promise.resolve(undefined);
      part.load();
      let answer;
      const promise = new Promise((resolve) => (answer = resolve));
      waiting.push({ name, args, answer });
      return promise;
    };
  }
  for (const [name, descriptor] of Object.entries(Object.getOwnPropertyDescriptors(early))) {
    if (descriptor.get) {
      Object.defineProperty(object, name, {
        get: () => (real ? real[name] : descriptor.get.call(object)),
        enumerable: true,
      });
    } else {
      object[name] = (...args) =>
        real ? real[name](...args) : descriptor.value.apply(object, args);
    }
  }
  return object;
}

// A view kept out of the script the page needs for its first drawing: its
// module is a chunk of its own (`load` imports it, or a part from laterPart
// that holds it), imported once the page has drawn (so opening it later finds
// it ready) or when first shown, whichever comes first. Until the module is
// there the view draws nothing.
//   const GymView = later(() => import('../gym/part.js'), 'GymView');
export function later(load, name) {
  const part = typeof load === 'function' ? laterPart(load) : load;

  function Later(props) {
    const [view, setView] = useState(() => part.module?.[name]);
    useEffect(() => {
      if (view) return undefined;
      let live = true;
      part.load().then((module) => live && setView(() => module[name]));
      return () => {
        live = false;
      };
    }, [view]);
    return view ? h(view, props) : null;
  }
  return Later;
}

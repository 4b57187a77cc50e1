// The music players on the session bus as the page knows them: the first
// `players_list` starts the native side's client (after the page's first
// drawing, never at start-up), and from then on the window event
// `corvane:players` tells every player appearing, changing and leaving. Kept
// by bus name, in the order they were first seen.
import { createAnnouncer } from '../ground/announcer.js';

export const PLAYERS_EVENT = 'corvane:players';

// The list after one event ({type, player}): 'added', 'changed' and 'seeked'
// carry the whole player, 'gone' only its id.
export function applyPlayerEvent(players, detail) {
  const id = detail?.player?.id;
  if (typeof id !== 'string') return players;
  if (detail.type === 'gone') return players.filter((p) => p.id !== id);
  if (!['added', 'changed', 'seeked'].includes(detail.type)) return players;
  const at = players.findIndex((p) => p.id === id);
  if (at === -1) return [...players, detail.player];
  const next = players.slice();
  next[at] = detail.player;
  return next;
}

// The list after the answer of `players_list`, given the events that came
// before it (each is newer than the answer may be): a player an early event
// added or changed keeps that version, one it removed stays out.
export function mergeListed(players, listed, goneEarly) {
  const known = new Set(players.map((p) => p.id));
  const fresh = listed.filter((p) => p && !known.has(p.id) && !goneEarly.has(p.id));
  return [...players, ...fresh];
}

export function createPlayerList({ invoke, window, console }) {
  let players = [];
  let started = false;
  let answered = false;
  const goneEarly = new Set();
  const { subscribe, announce } = createAnnouncer();

  function onEvent(event) {
    const next = applyPlayerEvent(players, event.detail);
    if (!answered && event.detail?.type === 'gone') goneEarly.add(event.detail.player?.id);
    if (next === players) return;
    players = next;
    announce();
  }

  return {
    get players() {
      return players;
    },
    subscribe,
    // Connects once; later calls do nothing.
    start() {
      if (started) return;
      started = true;
      window.addEventListener(PLAYERS_EVENT, onEvent);
      invoke('players_list')
        .then((listed) => {
          answered = true;
          if (!Array.isArray(listed)) return;
          players = mergeListed(players, listed, goneEarly);
          announce();
        })
        .catch((error) => console.error('The music players could not be listed:', String(error)));
    },
  };
}

// Where the music comes from: Spotify (its Web API) or one of the players on
// this computer (list.js). The person's choice is kept in local storage, as
// the player's identity and bus name: a player started again may come back
// under another bus name (mpv adds its process number when two run), so the
// identity finds it then. A remembered player that is not running stays the
// choice, shown as not open, and is used again as soon as it appears. With
// nothing chosen, not signed in to Spotify and exactly one player running,
// that player is used without asking (and kept while this page is signed out).
import { createAnnouncer } from '../ground/announcer.js';

export const SOURCE_KEY = 'corvane.musicSource';
export const SPOTIFY = 'spotify';

// The kept choice: { kind: 'spotify' }, { kind: 'player', id, identity } or
// null when nothing was chosen (or what is kept cannot be read).
export function readChoice(storage) {
  try {
    const kept = JSON.parse(storage.getItem(SOURCE_KEY) ?? 'null');
    if (kept?.kind === SPOTIFY) return { kind: SPOTIFY };
    if (kept?.kind === 'player' && typeof kept.id === 'string' && typeof kept.identity === 'string')
      return { kind: 'player', id: kept.id, identity: kept.identity };
  } catch {
    // An unreadable choice is no choice.
  }
  return null;
}

export function writeChoice(storage, choice) {
  try {
    storage.setItem(SOURCE_KEY, JSON.stringify(choice));
  } catch (error) {
    console.error('The music source could not be kept:', error);
  }
}

// The running player a choice of a player means: the same bus name, else the
// only one of the same identity.
export function chosenPlayer(choice, players) {
  if (choice?.kind !== 'player') return null;
  const same = players.find((p) => p.id === choice.id);
  if (same) return same;
  const named = players.filter((p) => p.identity === choice.identity);
  return named.length === 1 ? named[0] : null;
}

// The source in use: { kind: 'spotify' } or { kind: 'player', player,
// identity }, `player` null while the chosen one is not running.
export function activeSource(choice, players, signedIn) {
  if (choice?.kind === 'player')
    return { kind: 'player', player: chosenPlayer(choice, players), identity: choice.identity };
  if (!choice && !signedIn && players.length === 1)
    return { kind: 'player', player: players[0], identity: players[0].identity };
  return { kind: SPOTIFY };
}

// The settings menu's lines: Spotify, each running player, and a chosen
// player that is not running. `key` is SPOTIFY or a bus name (null for the
// absent one); `identity` is the name shown; `absent` marks the chosen player
// that is not open.
export function sourceLines(choice, players, active) {
  const lines = [{ key: SPOTIFY, identity: null, chosen: active.kind === SPOTIFY, absent: false }];
  const seen = new Map(); // identity -> how many so far
  for (const p of players) {
    // Two players of one name (two mpv) are told apart by their order: "mpv (2)".
    const n = (seen.get(p.identity) ?? 0) + 1;
    seen.set(p.identity, n);
    lines.push({
      key: p.id,
      identity: n > 1 ? `${p.identity} (${n})` : p.identity,
      chosen: active.player?.id === p.id,
      absent: false,
    });
  }
  if (active.kind === 'player' && !active.player)
    lines.push({ key: null, identity: active.identity, chosen: true, absent: true });
  return lines;
}

// The owner of the choice. `list` is the player list, `session` the Spotify
// session ({ token, subscribe }).
export function createMusicSource({ storage, list, session }) {
  let choice = readChoice(storage);
  // The only player, used without asking, stays the source for this page
  // while signed out: its quitting mid-run is then told, and a second player
  // appearing does not take its place.
  let automatic = null;
  const { subscribe, announce } = createAnnouncer();
  list.subscribe(() => announce());
  session.subscribe(() => announce());

  return {
    get choice() {
      return choice;
    },
    get active() {
      const signedIn = Boolean(session.token);
      const active = activeSource(choice ?? (signedIn ? null : automatic), list.players, signedIn);
      if (!choice && active.player)
        automatic = { kind: 'player', id: active.player.id, identity: active.identity };
      // Found again by its name under another bus name: that name is kept
      // from now on, so a second player of the name does not unsettle it.
      if (choice?.kind === 'player' && active.player && active.player.id !== choice.id) {
        choice = { ...choice, id: active.player.id };
        writeChoice(storage, choice);
      }
      return active;
    },
    get lines() {
      return sourceLines(choice, list.players, this.active);
    },
    subscribe,
    // Spotify (`key` SPOTIFY) or the running player of bus name `key`.
    choose(key) {
      if (key === SPOTIFY) choice = { kind: SPOTIFY };
      else {
        const player = list.players.find((p) => p.id === key);
        if (!player) return;
        choice = { kind: 'player', id: player.id, identity: player.identity };
      }
      writeChoice(storage, choice);
      announce();
    },
  };
}

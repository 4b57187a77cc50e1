// The playlist browser's state: the account's playlists, and the tracks of
// the playlist opened, each list open or closed (never both), owned and
// announced here. Only the answer for the list still wanted is shown: each
// read has a run number, and a newer read or closing the list ends the old.
import { createAnnouncer } from '../ground/announcer.js';
import { PAGE_LIMIT, playBody, playlistEntries, readPages, trackEntries } from './playlists.js';
import { refusalText } from './refusals.js';
import { t } from '../ground/i18n.js';

export const ALERT_PLAY_FAILED = t('Error al reproducir la cancion');
export const TRACKS_FORBIDDEN = t(
  'Spotify solo deja ver las canciones de las listas propias o en las que colabora. Esta lista se puede ' +
    'reproducir desde el principio.',
);

const CLOSED = Object.freeze({
  playlistsOpen: false,
  playlists: [],
  playlistsNote: null,
  selected: '',
  tracksOpen: false,
  tracksOf: '', // the playlist the tracks below belong to
  tracks: [],
  tracksState: 'idle', // idle | loading | ready | forbidden | failed
  tracksNote: null,
});

// `control(request, options)` sends a play command (commands.js).
export function createPlaylistBrowser({ api, control }) {
  const { subscribe, announce } = createAnnouncer();
  let browser = CLOSED;
  let playlistsRun = 0;
  let tracksRun = 0;
  const set = (patch) => {
    browser = { ...browser, ...patch };
    announce();
  };

  // Reads every page from `path`, handing each page's entries to
  // `onEntries(entries, index)`; answers the failure (see readPages) and how
  // many pages arrived, or null when the read was overtaken.
  async function readList(path, isCurrent, toEntries, onEntries) {
    let pages = 0;
    const failure = await readPages({
      first: () => api.request('GET', path, { query: { limit: PAGE_LIMIT } }),
      follow: (next) => api.follow(next),
      isCurrent,
      onPage: (body, index) => {
        pages += 1;
        onEntries(toEntries(body.items), index);
      },
    });
    return failure && isCurrent() ? { failure, pages } : null;
  }

  async function loadPlaylists() {
    const run = ++playlistsRun;
    const failed = await readList(
      '/v1/me/playlists',
      () => run === playlistsRun,
      playlistEntries,
      (entries, index) =>
        set({
          playlists: index === 0 ? entries : [...browser.playlists, ...entries],
          playlistsNote: null,
        }),
    );
    if (!failed) return;
    // A refused first page empties the list; a connection failure keeps it.
    const { failure, pages } = failed;
    const patch = { playlistsNote: refusalText(failure.kind, failure.body) };
    if (failure.status !== 0 && pages === 0) patch.playlists = [];
    set(patch);
  }

  async function loadTracks(id) {
    const run = ++tracksRun;
    const failed = await readList(
      `/v1/playlists/${encodeURIComponent(id)}/items`,
      () => run === tracksRun,
      trackEntries,
      (entries, index) =>
        set({
          tracks: index === 0 ? entries : [...browser.tracks, ...entries],
          tracksState: 'ready',
        }),
    );
    if (!failed) return;
    const { failure, pages } = failed;
    if (pages > 0) set({ tracksNote: refusalText(failure.kind, failure.body) });
    else if (failure.kind === 'forbidden')
      set({ tracksState: 'forbidden', tracksNote: TRACKS_FORBIDDEN });
    else set({ tracksState: 'failed', tracksNote: refusalText(failure.kind, failure.body) });
  }

  // Plays the open playlist from `track`, or from its top without one.
  async function playFrom(track) {
    const { tracksOf } = browser;
    if (!tracksOf) return null;
    const answer = await control(
      { method: 'PUT', path: '/v1/me/player/play', body: playBody(tracksOf, track) },
      { badRequest: ALERT_PLAY_FAILED },
    );
    // Only a request that never got an answer leaves the list open.
    if (answer.status !== 0) set({ tracksOpen: false });
    return answer;
  }

  const closeLists = () => set({ playlistsOpen: false, tracksOpen: false });

  return {
    subscribe,
    get state() {
      return browser;
    },
    // Reads the account's playlists into the list without opening it.
    loadPlaylists,
    toggle() {
      set({ playlistsOpen: !browser.playlistsOpen, tracksOpen: false });
      loadPlaylists();
    },
    // The tracks list starts empty with a loading line.
    open(id) {
      set({
        playlistsOpen: false,
        tracksOpen: true,
        selected: id,
        tracksOf: id,
        tracks: [],
        tracksState: 'loading',
        tracksNote: null,
      });
      loadTracks(id);
    },
    back() {
      tracksRun += 1;
      set({ playlistsOpen: true, tracksOpen: false });
    },
    playFrom,
    closeLists,
    // Signed out: reads still out are dropped and the lists close.
    signedOut() {
      playlistsRun += 1;
      tracksRun += 1;
      closeLists();
    },
  };
}

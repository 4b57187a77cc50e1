// The playlist browser's rules: which entries get a button, the play request,
// and reading every page of a paged answer.

export const PAGE_LIMIT = 50;
// Stop after this many pages (2 000 playlists or tracks): a person cannot use
// a longer list, and a broken `next` chain must not loop for ever.
export const MAX_PAGES = 40;

const named = (value) => typeof value === 'string' && value !== '';

// Playlists with a name get a button, in the answer's order.
export function playlistEntries(items) {
  if (!Array.isArray(items)) return [];
  return items
    .filter((p) => p && named(p.id) && named(p.name))
    .map((p) => ({ id: p.id, name: p.name }));
}

// Entries of GET /v1/playlists/{id}/items hold the track in `item`; older
// answers hold it in `track`. A track needs a name and an id to be played
// (local files have no id).
export function trackEntries(items) {
  if (!Array.isArray(items)) return [];
  const tracks = [];
  for (const entry of items) {
    const track = entry?.item ?? entry?.track;
    if (!track || !named(track.name) || !named(track.id)) continue;
    const uri =
      named(track.uri) && track.uri.startsWith('spotify:')
        ? track.uri
        : `spotify:track:${track.id}`;
    tracks.push({ id: track.id, name: track.name, uri });
  }
  return tracks;
}

// Body of PUT /v1/me/player/play: the playlist as context, and the track to
// start with when one was chosen (without one, the playlist starts at its top).
export function playBody(playlistId, track) {
  const body = { context_uri: `spotify:playlist:${playlistId}` };
  if (track) {
    body.offset = { uri: track.uri };
    body.position_ms = 0;
  }
  return body;
}

// Requests `first()` and then each `next` link, handing every successful page
// to `onPage(body, index)` as it arrives. Stops when `isCurrent()` turns false
// (a newer request took over), at a failure, or after MAX_PAGES. Answers the
// first failed answer, or null when every page arrived.
export async function readPages({ first, follow, onPage, isCurrent }) {
  let answer = await first();
  for (let index = 0; ; index += 1) {
    if (!isCurrent()) return null;
    if (answer.kind !== null) return answer;
    onPage(answer.body ?? {}, index);
    const next = answer.body?.next;
    if (typeof next !== 'string' || next === '' || index + 1 >= MAX_PAGES) return null;
    answer = await follow(next);
  }
}

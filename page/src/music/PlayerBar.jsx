// The player bar (`player-spotify`) at the bottom of the page. Drawn by the
// music panel while signed in; empty until it lands.
export function PlayerBar() {
  return null;
}

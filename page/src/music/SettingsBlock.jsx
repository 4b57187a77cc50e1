// The settings block at the top left (gear, settings menu, playlist browser).
// Drawn by the music panel; empty until it lands.
export function SettingsBlock() {
  return null;
}

// The players of this computer, loaded with the music panel after the first
// drawing: their list, the music source in use, the commands sent to a player
// and the soundtrack's adapter for a player.
export { createPlayerList } from './list.js';
export { createMusicSource } from './source.js';
export { createPlayerCommands } from './commands.js';
export { createPlayerSoundtrack } from './soundtrackSource.js';

// The players of this computer beside the music panel: their list (started
// here, after the page's first drawing, as the music part is), the music
// source, the commands, and the soundtrack's adapter that sends each action
// to the source in use.
import { createAnnouncer } from '../ground/announcer.js';
import {
  createMusicSource,
  createPlayerCommands,
  createPlayerList,
  createPlayerSoundtrack,
} from '../players/part.js';
import { createWebApiSoundtrack } from './webApiSource.js';
import { t } from '../ground/i18n.js';

const PLAYER_PREFIX = 'org.mpris.MediaPlayer2.';

// `music` is the music panel; answers { players, soundtrackSource }.
export function startPlayers({ env, music }) {
  const list = createPlayerList({ invoke: env.invoke, window: env.window, console: env.console });
  const source = createMusicSource({ storage: env.storage, list, session: music.session });
  const commands = createPlayerCommands({ invoke: env.invoke });
  // The person set a player's volume with the bar's slider.
  const userVolume = createAnnouncer();
  const onPlayer = createPlayerSoundtrack({ source, commands });
  const onSpotify = createWebApiSoundtrack(music);
  const usesPlayer = () => source.active.kind === 'player';
  // A volume goes back where it was taken, whatever the source is now.
  const adapterFor = (action) =>
    (action.kind === 'volume' ? action.deviceId?.startsWith(PLAYER_PREFIX) : usesPlayer())
      ? onPlayer
      : onSpotify;

  const soundtrackSource = {
    view: () => (usesPlayer() ? onPlayer : onSpotify).view(),
    perform: (action) => adapterFor(action).perform(action),
    dropStart: () => onSpotify.dropStart(),
    onUserVolume(listener) {
      music.onUserVolume(listener);
      userVolume.subscribe(listener);
    },
  };
  list.start();
  return {
    players: {
      list,
      source,
      commands,
      userVolume: () => userVolume.announce(),
      // A refused command of the bar: a note, never a modal alert.
      note: (text) => env.tell(text, { background: true, title: t('Reproductor') }),
    },
    soundtrackSource,
  };
}

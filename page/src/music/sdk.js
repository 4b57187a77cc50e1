// The playback SDK and the page's one player. The script is loaded once per
// page and the player created once; sign-out disconnects it and the next
// sign-in connects the same player again. The player always asks for the
// current token through its token callback, so a new token reaches it.
//
// The SDK needs Widevine encrypted media. A web view without it may still
// report "ready" with a device id that can never play, so the player counts
// as playable only once the web view shows it can decrypt. Until then it is
// kept out of everything: no playback is moved to it and no control uses it.

export const PLAYER_NAME = 'Corvane Player';
export const INITIAL_VOLUME = 0.05;

const WIDEVINE_CONFIG = [
  {
    initDataTypes: ['cenc'],
    audioCapabilities: [{ contentType: 'audio/mp4; codecs="mp4a.40.2"' }],
  },
];

export async function canDecrypt(navigator) {
  if (!navigator || typeof navigator.requestMediaKeySystemAccess !== 'function') return false;
  try {
    await navigator.requestMediaKeySystemAccess('com.widevine.alpha', WIDEVINE_CONFIG);
    return true;
  } catch {
    return false;
  }
}

export function createSdkPlayer({
  window,
  document,
  navigator,
  sdkUrl,
  getToken,
  console,
  onReady,
  onState,
  onAccountError,
}) {
  let loaded = false;
  let player = null;
  let connected = false;
  let playable = false;
  let deviceId = null;
  let toldUnplayable = false;

  function create() {
    if (player || typeof window.Spotify?.Player !== 'function') return;
    player = new window.Spotify.Player({
      name: PLAYER_NAME,
      getOAuthToken: (callback) => callback(getToken()),
      volume: INITIAL_VOLUME,
    });
    player.addListener('ready', ({ device_id: id }) => handleReady(id));
    player.addListener('not_ready', ({ device_id: id }) => {
      playable = false;
      console.log('Device ID has gone offline', id);
    });
    player.addListener('player_state_changed', (state) => {
      if (playable && state) onState(state, player);
    });
    for (const name of ['initialization_error', 'authentication_error', 'playback_error']) {
      player.addListener(name, ({ message } = {}) =>
        console.log(`Spotify player ${name}:`, message),
      );
    }
    player.addListener('account_error', ({ message } = {}) => {
      console.log('Spotify player account_error:', message);
      if (playable) onAccountError();
    });
    if (getToken()) connect();
  }

  function connect() {
    connected = true;
    Promise.resolve(player.connect()).catch((error) =>
      console.log('Spotify player connect failed:', String(error)),
    );
  }

  async function handleReady(id) {
    if (!connected) return;
    if (!(await canDecrypt(navigator))) {
      playable = false;
      if (!toldUnplayable) {
        console.log(
          'El reproductor de Spotify de la página no puede reproducir aquí (sin Widevine): ' +
            'no se le pasa la reproducción y los controles actúan sobre el dispositivo activo de la cuenta',
        );
        toldUnplayable = true;
      }
      return;
    }
    if (!connected) return;
    playable = true;
    deviceId = id;
    onReady(id);
  }

  function load() {
    loaded = true;
    let url;
    try {
      url = new URL(sdkUrl);
      if (url.protocol !== 'https:' && url.protocol !== 'http:') throw new Error('not http(s)');
    } catch {
      console.error(
        'CORVANE_SPOTIFY_SDK_URL is not a usable address; the page plays through other devices only',
      );
      return;
    }
    window.onSpotifyWebPlaybackSDKReady = create;
    const script = document.createElement('script');
    script.src = url.href;
    script.async = true;
    script.onerror = () => console.log('The Spotify playback SDK could not be loaded');
    document.body.appendChild(script);
  }

  return {
    // Called whenever a token is set: loads the SDK the first time, and
    // connects the existing player again after a sign-out.
    ensure() {
      if (!loaded) load();
      else if (player && !connected) connect();
    },
    disconnect() {
      playable = false;
      if (player && connected) player.disconnect();
      connected = false;
    },
    get playable() {
      return playable && connected;
    },
    get player() {
      return player;
    },
    // The page's own device, once it can play.
    get deviceId() {
      return playable && connected ? deviceId : null;
    },
  };
}

// The music panel's session: keeps the Spotify token. Until sign-in lands this
// restores nothing and signs in nowhere; sign-out forgets the token.
export function createMusicSession({ setToken, setSettings }) {
  return {
    restoreToken() {},
    handleSpotifyLogin() {
      setSettings(false);
    },
    handleSpotifyLogout() {
      setToken(null);
      setSettings(false);
    },
  };
}

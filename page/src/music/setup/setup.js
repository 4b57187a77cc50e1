// The Spotify set-up: which application Corvane signs in as, and the dialog
// that gives it (SetupDialog.jsx). It owns the dialog's state and announces
// each change of it. The client id comes from the native side: the
// environment variable or the build's setting (then it is shown, not
// changed), or the settings file, which `set_spotify_app` and
// `forget_spotify_app` change. The dialog opens for a sign-in without a usable
// client id, for refusals that mean the application is set up wrong
// (problems.js), and for a sign-in that waits long for the browser.
import { createAnnouncer } from '../../ground/announcer.js';
import { t } from '../../ground/i18n.js';
import {
  DASHBOARD_URL,
  REDIRECT_URI,
  clientIdDraftProblem,
  normalizeClientId,
} from './clientId.js';
import { WAITED_LONG_MS, problemOfLoginError, problemOfRefusal } from './problems.js';

export const COPIED = t('Copiado');

const errorText = (error) => (error instanceof Error ? error.message : String(error));

// `app` is the native side's answer ({clientId, from, setAside, readError});
// `say` the live region's; `tell` the window's notes; `copyText(text)` puts a
// text on the clipboard (a promise).
export function createSpotifySetup({ invoke, session, app, clock, say, tell, copyText }) {
  const { subscribe, announce } = createAnnouncer();

  const setup = {
    subscribe,
    open: false,
    clientId: '',
    // 'environment', 'build', 'settings' or null.
    from: null,
    draft: '',
    draftProblem: null,
    // The SETUP_PROBLEMS key the dialog shows first, or null.
    problem: null,
    // The failed sign-in's own text beside the problem, or null.
    detail: null,
    // Why the last change could not be kept, or null.
    error: null,
    busy: false,
    waitedLong: false,
    copied: false,

    // Whether the dialog may change the client id (not one set outside it).
    get changeable() {
      return setup.from !== 'environment' && setup.from !== 'build';
    },

    show(problem = null, detail = null) {
      if (!setup.open) {
        setup.draft = setup.from === 'settings' ? setup.clientId : '';
        setup.draftProblem = null;
        setup.error = null;
        setup.copied = false;
      }
      setup.open = true;
      setup.problem = problem;
      setup.detail = detail;
      announce();
    },
    close() {
      setup.open = false;
      announce();
    },
    input(text) {
      setup.draft = text;
      setup.draftProblem = clientIdDraftProblem(text);
      setup.error = null;
      announce();
    },

    // "Guardar e iniciar sesión": keeps the typed id, then signs in with it.
    // With an id set outside the window, only signs in.
    async save() {
      if (setup.busy) return;
      if (setup.changeable) {
        const problem = clientIdDraftProblem(setup.draft, { submitting: true });
        if (problem) {
          setup.draftProblem = problem;
          announce();
          return;
        }
        const kept = await change('set_spotify_app', { clientId: normalizeClientId(setup.draft) });
        if (!kept) return;
      }
      setup.problem = null;
      announce();
      session.handleSpotifyLogin();
    },
    // "Olvidar esta aplicación": no client id kept, the sign-in forgotten.
    async forget() {
      if (setup.busy) return;
      if (await change('forget_spotify_app', {})) setup.draft = '';
      announce();
    },

    async copyRedirect() {
      try {
        await copyText(REDIRECT_URI);
        setup.copied = true;
        say(COPIED);
      } catch (error) {
        setup.error = t('No se pudo copiar la dirección: {error}', { error: errorText(error) });
      }
      announce();
    },
    openDashboard() {
      Promise.resolve(invoke('plugin:opener|open_url', { url: DASHBOARD_URL })).catch((error) => {
        setup.error = t('No se pudo abrir el navegador: {error}', { error: errorText(error) });
        announce();
      });
    },

    // The session's question about a sign-in that cannot start (null) or
    // failed (its error text): answers whether the dialog takes it over.
    takeLoginProblem(error) {
      const problem =
        error === null ? (setup.clientId ? 'badId' : 'missing') : problemOfLoginError(error);
      if (!problem) return false;
      setup.show(problem, error && t('Login Failed: {error}', { error }));
      return true;
    },
    // A Web API refusal that was just told (refusals.js).
    takeRefusal(kind) {
      const problem = problemOfRefusal(kind);
      if (problem) setup.show(problem);
    },
  };

  function takeApp(answer) {
    setup.clientId = typeof answer?.clientId === 'string' ? answer.clientId : '';
    setup.from = answer?.from ?? null;
  }

  // Runs a command that changes the kept id; answers whether it was kept.
  async function change(command, args) {
    setup.busy = true;
    setup.error = null;
    announce();
    try {
      takeApp(await invoke(command, args));
      session.useClientId(setup.clientId);
      return true;
    } catch (error) {
      setup.error = t('No se pudo guardar el client id: {error}', { error: errorText(error) });
      return false;
    } finally {
      setup.busy = false;
      announce();
    }
  }

  takeApp(app);
  if (app?.setAside) {
    tell(
      t(
        'El archivo de ajustes de Corvane estaba dañado y no se podía leer. Se guardó aparte, sin ' +
          'cambios, como {copy}. Vuelva a dar el client id de Spotify.',
        { copy: app.setAside },
      ),
      { background: true },
    );
  }
  if (app?.readError) {
    tell(
      t(
        'No se pudo leer el archivo de ajustes de Corvane: {error}. No se cambiará en esta sesión.',
        {
          error: app.readError,
        },
      ),
      { background: true },
    );
  }

  // A sign-in that waits long shows the hints for what the browser may say;
  // one that signs in ends the set-up.
  let timer = null;
  let hadToken = Boolean(session.token);
  session.subscribe(() => {
    if (session.waiting && timer === null && !setup.waitedLong) {
      timer = clock.setTimeout(() => {
        timer = null;
        setup.waitedLong = true;
        if (!setup.open || setup.problem === null) setup.show('waitedLong');
        else announce();
      }, WAITED_LONG_MS);
    } else if (!session.waiting && (timer !== null || setup.waitedLong)) {
      if (timer !== null) clock.clearTimeout(timer);
      timer = null;
      setup.waitedLong = false;
      if (setup.problem === 'waitedLong') setup.problem = null;
      announce();
    }
    if (session.token && !hadToken && setup.open) setup.close();
    hadToken = Boolean(session.token);
  });

  return setup;
}

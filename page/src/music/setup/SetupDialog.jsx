import { useSubscription } from '../../ground/useSubscription.js';
import { DialogForm } from '../../ground/DialogForm.jsx';
import { t } from '../../ground/i18n.js';
import { REDIRECT_URI } from './clientId.js';
import { SETUP_PROBLEMS } from './problems.js';

// The Spotify set-up dialog (setup.js owns its state): the steps in Spotify's
// developer dashboard, the redirect address to copy, and the client id field
// with "Guardar e iniciar sesión". A client id set outside the window is shown
// with where it comes from, without the field. A dialog like the page's
// others: an overlay, the keyboard kept inside, Escape or a click on the
// overlay closes it, the focus goes back where it was.
export function SetupDialog({ setup, session, onCancelLogin }) {
  const state = useSubscription(setup, (owner) => ({ ...owner, changeable: owner.changeable }));
  const { waiting } = useSubscription(session, (owner) => owner);
  if (!state.open) return null;

  function handleSubmit(event) {
    event.preventDefault();
    setup.save();
  }
  const fieldProblem = state.draftProblem;

  return (
    <>
      <div class="bkg-dark" onClick={setup.close} />
      <DialogForm
        id="form-spotify-setup"
        labelledBy="spotify-setup-title"
        onSubmit={handleSubmit}
        onClose={setup.close}
      >
        <h2 id="spotify-setup-title">{t('Conectar con Spotify')}</h2>
        {state.problem && (
          <p class="setup-problem" role="alert">
            {SETUP_PROBLEMS[state.problem]}
          </p>
        )}
        {state.problem && state.detail && <p class="setup-detail">{state.detail}</p>}
        {!state.changeable && (
          <p class="setup-fixed">
            {state.from === 'environment'
              ? t(
                  'El client id ({id}) viene de la variable de entorno CORVANE_SPOTIFY_CLIENT_ID: ' +
                    'cámbielo allí.',
                  { id: state.clientId },
                )
              : t(
                  'El client id ({id}) viene con esta compilación de Corvane (CORVANE_SPOTIFY_CLIENT_ID) ' +
                    'y aquí no se puede cambiar.',
                  { id: state.clientId },
                )}
          </p>
        )}
        <ol class="setup-steps">
          <li>
            {t(
              'Entre en el panel de desarrollador de Spotify con la cuenta que será la propietaria y cree ' +
                'una aplicación (el nombre y la descripción dan igual).',
            )}{' '}
            <button type="button" class="setup-dashboard" onClick={setup.openDashboard}>
              {t('Abrir el panel de Spotify')}
            </button>
          </li>
          <li>
            <label for="spotify-redirect">
              {t('Añada esta dirección de redirección («Redirect URI»), tal cual:')}
            </label>
            <span class="setup-row">
              <input id="spotify-redirect" type="text" readonly value={REDIRECT_URI} />
              <button type="button" class="setup-copy" onClick={setup.copyRedirect}>
                {state.copied ? t('Copiado') : t('Copiar')}
              </button>
            </span>
          </li>
          <li>{t('En «APIs used», marque «Web API» y «Web Playback SDK», y guarde.')}</li>
          <li>
            {t(
              'El propietario necesita Spotify Premium. Las demás personas que vayan a usarla (hasta ' +
                'cinco) deben añadirse con su nombre y su correo en «User Management».',
            )}
          </li>
          {state.changeable && (
            <li>
              <label for="spotify-client-id">
                {t('Copie el «Client ID» de la aplicación y péguelo aquí:')}
              </label>
              <input
                id="spotify-client-id"
                type="text"
                autocomplete="off"
                spellcheck={false}
                maxLength={64}
                value={state.draft}
                aria-invalid={fieldProblem ? 'true' : 'false'}
                aria-describedby="spotify-client-id-problem"
                onInput={(e) => setup.input(e.currentTarget.value)}
              />
              <p id="spotify-client-id-problem" class="setup-field-problem">
                {fieldProblem}
              </p>
            </li>
          )}
        </ol>
        {state.error && (
          <p class="setup-error" role="alert">
            {state.error}
          </p>
        )}
        <div class="setup-actions">
          {waiting ? (
            <>
              <span class="setup-waiting">{t('Esperando al navegador…')}</span>
              <button type="button" class="setup-cancel" onClick={onCancelLogin}>
                {t('Cancelar')}
              </button>
            </>
          ) : (
            <button type="submit" class="setup-save" disabled={state.busy}>
              {state.changeable ? t('Guardar e iniciar sesión') : t('Iniciar sesión en Spotify')}
            </button>
          )}
          {state.changeable && state.from === 'settings' && !waiting && (
            <button type="button" class="setup-forget" onClick={setup.forget} disabled={state.busy}>
              {t('Olvidar esta aplicación')}
            </button>
          )}
          <button type="button" class="setup-close" onClick={setup.close}>
            {t('Cerrar')}
          </button>
        </div>
      </DialogForm>
    </>
  );
}

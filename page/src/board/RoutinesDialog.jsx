import { useEffect, useState } from 'preact/hooks';
import { DialogForm, NameField } from '../ground/DialogForm.jsx';
import { focusBeforeRemoving } from '../ground/dialog.js';
import { useSubscription } from '../ground/useSubscription.js';
import { summary } from '../routine/part.js';
import { RoutineMusic, DipSetting } from './RoutineMusic.jsx';
import { TEMPLATES } from './templates.js';
import { ImportPreview } from './ImportPreview.jsx';
import { t } from '../ground/i18n.js';

// "Rutinas": save the board under a name, load, delete or export a saved
// routine, import one from a file (`files`, useRoutineFiles.js, whose pending
// import shows first), choose each routine's music from the account's
// playlists, or put a template on the board (`onTemplate(template)` answers a refusal text or null). A dialog like the
// add-item form: an overlay, the keyboard kept inside, Escape or a click on
// the overlay closes it, the focus goes back where it was.
export function RoutinesDialog({
  open,
  onClose,
  kept,
  files,
  music,
  soundtrack,
  tell,
  onTemplate,
}) {
  const [name, setName] = useState('');
  const { token, browser } = useSubscription(music, (m) => m.state);

  // The playlists for the music pickers, read afresh each time the dialog
  // opens (and at a sign-in while it is open).
  useEffect(() => {
    if (open && token) music.loadPlaylists();
  }, [open, token, music]);

  if (!open) return null;

  // A refusal is told in a box only while no routine runs (notes.js).
  function answer(refusal) {
    if (refusal) tell(refusal);
    return !refusal;
  }

  function handleSave(event) {
    event.preventDefault();
    if (answer(kept.save(name))) setName('');
  }

  return (
    <>
      <div class="bkg-dark" onClick={onClose} />
      <DialogForm
        id="form-routines"
        labelledBy="routines-title"
        onSubmit={handleSave}
        onClose={onClose}
      >
        <h2 id="routines-title">{t('Rutinas')}</h2>
        {files.pending && (
          <ImportPreview
            pending={files.pending}
            onAccept={files.accept}
            onDiscard={files.discard}
          />
        )}
        <div class="routines-save">
          <label for="routine-name">{t('Guardar el tablero como')}</label>
          <div>
            <NameField id="routine-name" value={name} onInput={setName} />
            <button type="submit" class="btn-save-routine">
              {t('Guardar')}
            </button>
          </div>
        </div>
        <button type="button" class="btn-import-routine" onClick={files.choose}>
          {t('Importar…')}
        </button>
        {kept.routines.length === 0 ? (
          <p class="no-routines">{t('No hay rutinas guardadas')}</p>
        ) : (
          <ul class="routine-list">
            {kept.routines.map((routine) => (
              <li key={routine.name}>
                <span class="routine-name">{routine.name}</span>
                <span class="routine-summary">{summary(routine)}</span>
                <button
                  type="button"
                  class="btn-load-routine"
                  aria-label={t('Cargar {name}', { name: routine.name })}
                  onClick={() => answer(kept.load(routine.name)) && onClose()}
                >
                  {t('Cargar')}
                </button>
                <button
                  type="button"
                  class="btn-delete-routine"
                  aria-label={t('Eliminar {name}', { name: routine.name })}
                  onClick={(event) => {
                    // The focus stays in the dialog, where Escape and Tab
                    // still work: on the next routine's "Eliminar", else the
                    // name field.
                    const button = event.currentTarget;
                    const all = [...button.closest('ul').querySelectorAll('.btn-delete-routine')];
                    focusBeforeRemoving(button, all, document.getElementById('routine-name'));
                    answer(kept.remove(routine.name));
                  }}
                >
                  {t('Eliminar')}
                </button>
                <button
                  type="button"
                  class="btn-export-routine"
                  aria-label={t('Exportar {name}', { name: routine.name })}
                  onClick={() => files.exportRoutine(routine)}
                >
                  {t('Exportar…')}
                </button>
                <RoutineMusic
                  routine={routine}
                  playlists={browser.playlists}
                  onChoose={(playlist) => kept.setPlaylist(routine.name, playlist)}
                />
              </li>
            ))}
          </ul>
        )}
        {kept.routines.length > 0 && !token && (
          <p class="routines-music-note">
            {t('Inicie sesión en Spotify para elegir la música de cada rutina.')}
          </p>
        )}
        {kept.routines.length > 0 && token && browser.playlistsNote && (
          <p class="routines-music-note">{browser.playlistsNote}</p>
        )}
        <h3 class="templates-title">{t('Plantillas')}</h3>
        <ul class="template-list">
          {TEMPLATES.map((template) => (
            <li key={template.name}>
              <button
                type="button"
                class="btn-template"
                aria-label={t('Cargar la plantilla {name}', { name: template.name })}
                onClick={() => answer(onTemplate(template)) && onClose()}
              >
                {template.name}
              </button>
              <span class="routine-summary">{template.summary}</span>
            </li>
          ))}
        </ul>
        <DipSetting dip={soundtrack.dip} onChange={soundtrack.setDip} />
      </DialogForm>
    </>
  );
}

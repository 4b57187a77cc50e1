/*
 * Chooses an action's translated description by its name.
 */
#include "shell/desktop_actions.hpp"

#include "i18n/language.hpp"

namespace corvane::shell {

const char* describe(const DesktopAction& action) {
  // A string_view makes == compare the text; two const char* would compare addresses.
  const std::string_view name = action.name;
  if (name == "playpause") return i18n::tr("Empezar o pausar la rutina");
  if (name == "next") return i18n::tr("Pasar a la siguiente entrada");
  if (name == "extend") return i18n::tr("Dar 30 s más a la entrada en marcha");
  if (name == "reset") return i18n::tr("Reiniciar la rutina");
  // Serves "gym" and any name not compared above, so a new action needs its own line before this
  // one.
  return i18n::tr("Abrir o cerrar la vista gimnasio");
}

}  // namespace corvane::shell

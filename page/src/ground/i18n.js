// The page's texts in the language the desktop asks for. Spanish is the source
// language: every text is written in Spanish where it is used, wrapped in t() or
// tn(), and that Spanish text is the key into the catalogue (po/*.po) that the
// native side picks at start-up and hands over in the page settings as
// {language, messages}. Without a catalogue, or for a text it lacks, the Spanish
// text shows. Placeholders are written {name} and filled from `values`.
//
// Only string literals may be passed as the first arguments: po/extract.mjs
// finds the texts by reading the calls.

const SOURCE = { language: 'es', messages: {} };

let current = SOURCE;

// Spanish and English both have one form for exactly 1 and another for every
// other number (gettext's "nplurals=2; plural=(n != 1);"); the build refuses a
// catalogue whose header says otherwise (page/build.mjs).
function pluralIndex(n) {
  return n === 1 ? 0 : 1;
}

function fill(text, values) {
  if (!values) return text;
  return text.replace(/\{(\w+)\}/g, (whole, name) =>
    name in values ? String(values[name]) : whole,
  );
}

// Installs a catalogue ({language, messages}); none, or one without messages,
// puts the Spanish source texts back. Answers the language now shown.
export function installCatalogue(catalogue) {
  current =
    catalogue &&
    typeof catalogue.language === 'string' &&
    catalogue.messages &&
    typeof catalogue.messages === 'object'
      ? { language: catalogue.language, messages: catalogue.messages }
      : SOURCE;
  return current.language;
}

// The language of the texts shown: "es" or the catalogue's ("en").
export function language() {
  return current.language;
}

// A text: its translation, or the Spanish msgid itself.
export function t(msgid, values) {
  const translated = current.messages[msgid];
  return fill(typeof translated === 'string' && translated !== '' ? translated : msgid, values);
}

// A text that holds a number: the form for n in the language shown. `values`
// defaults to {n}.
export function tn(singular, plural, n, values = { n }) {
  const forms = current.messages[singular];
  const index = pluralIndex(n);
  const chosen =
    Array.isArray(forms) && typeof forms[index] === 'string' && forms[index] !== ''
      ? forms[index]
      : null;
  return fill(chosen ?? (index === 0 ? singular : plural), values);
}

// A text with elements inside it (fields, links): the translation cut at its
// placeholders into a list of texts and the given `parts`, for a view to draw.
export function tParts(msgid, parts) {
  return t(msgid)
    .split(/(\{\w+\})/)
    .filter((piece) => piece !== '')
    .map((piece) => {
      const name = /^\{(\w+)\}$/.exec(piece)?.[1];
      return name && name in parts ? parts[name] : piece;
    });
}

// The page starts in the language the native side chose.
installCatalogue(globalThis.window?.__corvane?.settings?.i18n);

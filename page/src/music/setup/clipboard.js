// Puts a text on the clipboard: the clipboard interface where the web view
// offers it, else a hidden text field copied the old way. The focus goes back
// where it was. Answers a promise that fails when neither way copied.
export async function copyText(
  text,
  { navigator = globalThis.navigator, document = globalThis.document } = {},
) {
  if (navigator?.clipboard?.writeText) {
    try {
      await navigator.clipboard.writeText(text);
      return;
    } catch {
      // refused (no permission, not a secure context): the old way below
    }
  }
  const focused = document.activeElement;
  const field = document.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  Object.assign(field.style, { position: 'fixed', top: '0', left: '0', opacity: '0' });
  document.body.append(field);
  field.select();
  const copied = document.execCommand('copy');
  field.remove();
  focused?.focus?.();
  if (!copied) throw new Error('the clipboard refused the text');
}

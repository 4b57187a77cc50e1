// Routine files the desktop or the person hands the window: the window event
// `corvane:open-routine` ({ detail: { path } }, a file opened with Corvane)
// and files dropped anywhere on the window. Both may come before the part
// that imports them has loaded, so they wait here, in order, until
// `attach(handler)`; the handler gets { path } or { file } (a dropped File).
//
// A drop that carries files is taken whole here: the web view would otherwise
// leave the page for the file. A catalogue item's drag carries no files and is
// left to the board.
export const OPEN_ROUTINE_EVENT = 'corvane:open-routine';

export function catchOpenRequests(target) {
  const waiting = [];
  let handler = null;
  const hand = (request) => (handler ? handler(request) : waiting.push(request));
  const carriesFiles = (event) => [...(event.dataTransfer?.types ?? [])].includes('Files');

  target.addEventListener(OPEN_ROUTINE_EVENT, (event) => {
    const path = event.detail?.path;
    if (typeof path === 'string' && path !== '') hand({ path });
  });
  target.addEventListener('dragover', (event) => {
    if (carriesFiles(event)) event.preventDefault();
  });
  target.addEventListener('drop', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    for (const file of event.dataTransfer.files) hand({ file });
  });

  return {
    attach(next) {
      handler = next;
      for (const request of waiting.splice(0)) handler(request);
      return () => {
        if (handler === next) handler = null;
      };
    },
  };
}

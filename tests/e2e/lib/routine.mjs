// Puts a routine on the board of a running app as a person would: one entry per
// [minutes, seconds] pair, each dragged from the first catalogue item, then the
// cycle field. Resolves once Play can be pressed.
const SET_UP_ROUTINE = `
const done = arguments[arguments.length - 1];
const [routine, cycles] = arguments;
(async () => {
  const until = (check) => new Promise((resolve) => (function poll() { check() ? resolve() : setTimeout(poll, 10); })());
  const setField = (el, text) => { el.value = String(text); el.dispatchEvent(new Event('input', { bubbles: true })); };
  await until(() => document.getElementById('item-0'));
  // The kept board comes after the page's first drawing; change the board after it.
  await until(() => document.documentElement.dataset.keptBoard === 'read');
  const clear = document.querySelector('.btn-clear-all');
  if (clear) clear.click();
  await until(() => !document.querySelector('.item-draggabled'));
  for (let i = 0; i < routine.length; i += 1) {
    const dt = new DataTransfer();
    const fire = (el, type) => el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
    fire(document.getElementById('item-0'), 'dragstart');
    await until(() => document.getElementById('delete-item'));
    fire(document.querySelector('.container-items'), 'dragover');
    fire(document.querySelector('.container-items'), 'drop');
    fire(document.getElementById('item-0'), 'dragend');
    await until(() => document.querySelectorAll('.item-draggabled').length === i + 1);
  }
  document.querySelectorAll('.item-draggabled').forEach((card, i) => {
    setField(card.querySelector('.item-time-minutes input'), routine[i][0]);
    setField(card.querySelector('.item-time-seconds input'), routine[i][1]);
  });
  setField(document.querySelector('.cycle input'), cycles);
  await until(() => !(document.getElementById('btn-play').getAttribute('aria-disabled') === 'true'));
})().then(() => done(null), (e) => done(String(e)));`;

export async function setUpRoutine(driver, routine, cycles) {
  await driver.wait(
    () => driver.executeScript("return !!document.getElementById('container-list-items')"),
    10000,
  );
  const problem = await driver.executeAsyncScript(SET_UP_ROUTINE, routine, cycles);
  if (problem) throw new Error(`setting up the routine: ${problem}`);
}

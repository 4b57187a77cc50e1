// What a routine is, as the first drawing needs it: reading its entries'
// fields and the rules for an item's name.
export * from './fields.js';
export * from './itemName.js';
// The empty board offers the templates, which are refused while a run holds
// the board.
export { ALERT_LOAD_WHILE_RUNNING } from './routines.js';

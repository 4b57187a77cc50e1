// What a routine is, as the first drawing needs it: reading its entries'
// fields and the rules for an item's name.
export * from './fields.js';
export * from './itemName.js';

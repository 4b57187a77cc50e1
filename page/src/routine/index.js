// What a routine is, as the first drawing needs it: reading its entries' fields.
export * from './fields.js';

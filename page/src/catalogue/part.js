// The form that adds an item, loaded after the first drawing.
export { AddItemForm } from './AddItemForm.jsx';

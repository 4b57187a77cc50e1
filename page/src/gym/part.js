// The gym view, loaded after the first drawing.
export { GymView } from './GymView.jsx';

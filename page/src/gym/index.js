// The gym view's button and open flag.
export { GymButton } from './GymButton.jsx';
export { useGymView } from './useGymView.js';

import { useSubscription } from '../ground/useSubscription.js';

// The music panel's state, redrawing the calling view on every change.
export const useMusic = (panel) => useSubscription(panel, (p) => p.state);

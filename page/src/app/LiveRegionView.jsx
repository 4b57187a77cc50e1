import { useSubscription } from '../ground/useSubscription.js';

// Out of sight but read by screen readers (a clipped one-pixel box, not
// display:none, which would take it out of the accessible tree too).
const HIDDEN = {
  position: 'absolute',
  width: '1px',
  height: '1px',
  margin: '-1px',
  padding: 0,
  overflow: 'hidden',
  clip: 'rect(0 0 0 0)',
  whiteSpace: 'nowrap',
  border: 0,
};

// The window's polite live region (ground/liveRegion.js): each message is added as
// its own paragraph, which screen readers read when nothing else is spoken.
export function LiveRegionView({ region }) {
  useSubscription(region);
  return (
    <div id="live-region" aria-live="polite" aria-relevant="additions" style={HIDDEN}>
      {region.messages.map((message) => (
        <p key={message.id}>{message.text}</p>
      ))}
    </div>
  );
}

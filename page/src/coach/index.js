// The spoken coach as the first drawing needs it: its setting and the kept value.
export { VoiceSetting } from './VoiceSetting.jsx';
export { readVoice } from './settings.js';
export { earlyCoach } from './earlyCoach.js';

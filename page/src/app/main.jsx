import { render } from 'preact';
import { App } from './App.jsx';
import { language } from '../ground/i18n.js';
import '../styles/index.css';
import '../styles/layout.css';
import '../styles/board.css';
import '../styles/music.css';
import '../styles/log.css';
import '../styles/soundtrack.css';
import '../styles/notes.css';
import '../styles/gym.css';
import '../styles/templates.css';
import '../styles/routine_files.css';
import '../styles/hints.css';
import '../styles/setup.css';
import '../styles/desktop.css';

// The document's language is the one its texts are shown in, for screen readers
// and hyphenation.
document.documentElement.lang = language();
render(<App />, document.getElementById('root'));

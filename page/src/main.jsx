import { render } from 'preact';
import { App } from './shell/App.jsx';
import './styles/index.css';
import './styles/layout.css';
import './styles/board.css';
import './styles/music.css';
import './styles/log.css';
import './styles/soundtrack.css';
import './styles/notes.css';
import './styles/gym.css';
import './styles/templates.css';

render(<App />, document.getElementById('root'));

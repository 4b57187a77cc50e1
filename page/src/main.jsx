import { render } from 'preact';
import { App } from './shell/App.jsx';
import './styles/index.css';

render(<App />, document.getElementById('root'));

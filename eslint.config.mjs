// Lint rules for the page, its tests, the end-to-end tests and the benchmarks:
// ESLint's recommended rules, the hooks rules for the views, and the globals of
// each place the code runs (the page in WebKit, the tests and tools in Node).
import js from '@eslint/js';
import react from 'eslint-plugin-react';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import boundaries from 'eslint-plugin-boundaries';

// The page's floors, top to bottom (README, Layout). A slice imports its own
// files, slices on lower floors through their faces, and the ground; never a
// slice beside it or above it. The top (the composition) may reach every face.
const FLOORS = [
  { type: 'app', folders: ['app'] },
  {
    type: 'feature',
    folders: ['board', 'catalogue', 'desktop', 'gym', 'log', 'media', 'soundtrack'],
  },
  { type: 'engine', folders: ['timer', 'music', 'coach'] },
  // The players of this computer: the music panel draws their views, the
  // soundtrack drives them.
  { type: 'device', folders: ['players'] },
  { type: 'domain', folders: ['routine', 'stopwatch'] },
  { type: 'ground', folders: ['ground', 'styles'] },
];
// A slice's faces: index.js for what the page's first drawing needs, part.js
// for what comes in a chunk loaded after it (ground/later.js), partViews.js for
// that chunk's views (part.js stays plain code the page's tests load in Node).
const FACES = '{index,part,partViews}.js';
const below = (type) =>
  FLOORS.slice(FLOORS.findIndex((f) => f.type === type) + 1).map((f) => f.type);

export default [
  {
    ignores: ['**/node_modules/', 'build*/', 'dist/', 'page/public/', 'tests/fuzz/corpus/'],
  },
  js.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      // An argument or caught error named with a leading underscore is unused on purpose.
      'no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', caughtErrorsIgnorePattern: '^_', varsIgnorePattern: '^_' },
      ],
    },
  },
  {
    files: ['page/src/**/*.{js,jsx}'],
    languageOptions: {
      globals: globals.browser,
      parserOptions: { ecmaFeatures: { jsx: true } },
    },
    plugins: { react, 'react-hooks': reactHooks },
    settings: { react: { pragma: 'h', version: '18.0' } },
    rules: {
      // Components named only in JSX count as used; lists need keys.
      'react/jsx-uses-vars': 'error',
      'react/jsx-key': 'error',
      // A component named in JSX must be defined (a view left out of an import fails only at run time).
      'react/jsx-no-undef': 'error',
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  {
    files: ['page/src/**/*.{js,jsx}'],
    plugins: { boundaries },
    settings: {
      'boundaries/include': ['page/src/**/*'],
      'boundaries/elements': FLOORS.map(({ type, folders }) => ({
        type,
        pattern: `page/src/(${folders.join('|')})`,
        mode: 'folder',
        capture: ['slice'],
      })),
      'boundaries/dependency-nodes': ['import', 'dynamic-import', 'export'],
      'import/resolver': { node: { extensions: ['.js', '.jsx'] } },
    },
    rules: {
      'boundaries/no-unknown-files': 'error',
      'boundaries/element-types': [
        'error',
        {
          default: 'disallow',
          message:
            '${file.type} ${file.slice} may not import ${dependency.type} ${dependency.slice}: only lower floors',
          rules: FLOORS.map(({ type }) => ({
            from: type,
            allow: [
              [type, { slice: '${from.slice}' }],
              ...below(type),
              ...(type === 'app' ? [] : []),
            ],
          })),
        },
      ],
      'boundaries/entry-point': [
        'error',
        {
          default: 'disallow',
          message:
            'another slice is reached through its face (index.js, part.js, partViews.js), not ${dependency.source}',
          rules: [
            { target: ['feature', 'engine', 'device', 'domain'], allow: FACES },
            { target: ['app', 'ground'], allow: '**' },
          ],
        },
      ],
    },
  },
  {
    files: ['page/build.mjs', 'tests/**/*.{js,mjs}', 'bench/**/*.{js,mjs}', '*.mjs'],
    languageOptions: { globals: { ...globals.node } },
  },
];

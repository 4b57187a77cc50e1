// Lint rules for the page, its tests, the end-to-end tests and the benchmarks:
// ESLint's recommended rules, the hooks rules for the views, and the globals of
// each place the code runs (the page in WebKit, the tests and tools in Node).
import js from '@eslint/js';
import react from 'eslint-plugin-react';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';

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
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  {
    files: ['page/build.mjs', 'tests/**/*.{js,mjs}', 'bench/**/*.{js,mjs}', '*.mjs'],
    languageOptions: { globals: { ...globals.node } },
  },
];

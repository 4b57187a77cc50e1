// Maker link and version, at the bottom of the page.
import { t } from '../ground/i18n.js';

export const MAKER_SITE = 'https://brevantis.example/';
export const VERSION = '2.2.5';

export function Footer() {
  return (
    <footer class="footer">
      <div class="footer-link">
        <a href={MAKER_SITE} target="_blank">
          Brevantis
        </a>
      </div>
      <div class="footer-version">{t('Version: {version}', { version: VERSION })}</div>
    </footer>
  );
}

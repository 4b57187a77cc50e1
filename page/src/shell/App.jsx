export const VERSION = '2.2.5';

export function App() {
  return (
    <main class="container">
      <footer class="footer">
        <div class="footer-link">
          <a href="https://brevantis.example/" target="_blank">Brevantis</a>
        </div>
        <div class="footer-version">Version: {VERSION}</div>
      </footer>
    </main>
  );
}

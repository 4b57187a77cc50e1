// Differential oracle for the native URL subset: Node's built-in WHATWG URL
// and URLSearchParams. Reads a JSON object from the file named by the first
// argument and writes the answers as JSON to standard output.
//   urls:      strings to parse as absolute URLs -> {ok, href, pairs} | {ok: false}
//   queries:   strings to read as form data      -> [[name, value], ...]
//   forms:     lists of [name, value] pairs      -> serialized form text
import { readFileSync } from 'node:fs';

const input = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const parse = (text) => {
  let url;
  try {
    url = new URL(text);
  } catch {
    return { ok: false };
  }
  return { ok: true, href: url.href, pairs: [...url.searchParams] };
};
process.stdout.write(
  JSON.stringify({
    urls: input.urls.map(parse),
    queries: input.queries.map((q) => [...new URLSearchParams(q)]),
    forms: input.forms.map((pairs) => new URLSearchParams(pairs).toString()),
  }),
);

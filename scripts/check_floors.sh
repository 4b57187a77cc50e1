#!/usr/bin/env bash
# The native side's folders are floors: each includes only from the floors below
# it, so no two folders of src/ include each other, directly or round a longer
# loop. Reads the `#include "<folder>/…"` lines of the sources (tracked, and new
# ones git does not ignore), fails when the folder-to-folder edges form a loop
# and then shows the include lines between the folders on it.
# usage: scripts/check_floors.sh           the check
#        scripts/check_floors.sh --list    the edges too, "from -> to (lines)"
set -euo pipefail
cd "$(dirname "$0")/.."

files=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] && files+=("$file")
done < <(git ls-files -z --cached --others --exclude-standard 'src/*/*.cpp' 'src/*/*.hpp')

# Every include line that names a folder, as "src/<from>/<file>:#include "<to>/…"".
includes=$(grep -H '^#include "[a-z0-9_]*/' "${files[@]}" || true)
# "from to" for each line that crosses from one folder to another.
edges=$(sed -E 's|^src/([^/]+)/[^:]*:#include "([^/]+)/.*|\1 \2|' <<<"$includes" | awk '$1 != $2')

if [ "${1:-}" = "--list" ]; then
  sort <<<"$edges" | uniq -c | awk '{ printf "%s -> %s (%d)\n", $2, $3, $1 }'
fi

# tsort puts the folders in an order and names the folders of any loop it meets.
loop=$(sort -u <<<"$edges" | tsort 2>&1 >/dev/null || true)
if [ -n "$loop" ]; then
  on_loop=$(sed -n 's/^tsort: //p' <<<"$loop" | grep -v 'input contains a loop' | sort -u | tr '\n' ' ')
  echo "check_floors: folders of src/ include each other: $on_loop" >&2
  awk -v folders="$on_loop" '
    BEGIN { n = split(folders, f, " "); for (i = 1; i <= n; i++) on[f[i]] = 1 }
    { split($0, from, "/"); split($0, quoted, "\""); split(quoted[2], to, "/")
      if (from[2] != to[1] && (from[2] in on) && (to[1] in on)) print "  " $0 }' <<<"$includes" >&2
  exit 1
fi
echo "check_floors: no loop among the folders of src/ ($(sort -u <<<"$edges" | wc -l) edges)"

#!/usr/bin/env bash
# Checks the native code, as CI does:
#   - clang-format 19 (.clang-format) would change nothing in any tracked .cpp/.hpp;
#   - clang-tidy 19 (.clang-tidy, tests/native/.clang-tidy) finds nothing in src/,
#     tests/native/ and tools/, compiled as the build folder compiles them.
# Exits non-zero on any finding and says how long each part took.
# usage: scripts/check_native.sh [build folder]   (default build/; configured with
#        cmake, which writes its compile_commands.json, and built, for the generated
#        sources; scripts/build.sh does both)
#        scripts/check_native.sh --fix            formats every tracked .cpp/.hpp in
#        place; clang-tidy's findings are left to be fixed by hand
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=clang-format-19
tidy=clang-tidy-19

if [ "${1:-}" = "--fix" ]; then
  command -v "$format" >/dev/null || { echo "check_native: $format is missing (scripts/setup.sh --tests installs it)" >&2; exit 2; }
  git ls-files -z '*.cpp' '*.hpp' | xargs -0 "$format" -i
  echo "check_native: formatted; run scripts/check_native.sh for clang-tidy's findings"
  exit 0
fi
build=$(realpath "${1:-$root/build}")
for tool in "$format" "$tidy" run-clang-tidy-19; do
  command -v "$tool" >/dev/null || { echo "check_native: $tool is missing (scripts/setup.sh --tests installs it)" >&2; exit 2; }
done
[ -f "$build/compile_commands.json" ] ||
  { echo "check_native: $build/compile_commands.json is missing: configure that folder with cmake first" >&2; exit 2; }

status=0
started=$SECONDS

git ls-files -z '*.cpp' '*.hpp' | xargs -0 "$format" --dry-run -Werror || status=1
formatted=$SECONDS
echo "check_native: clang-format $([ $status = 0 ] && echo clean || echo FOUND CHANGES) ($((formatted - started)) s)"

# Each source once, the largest translation units first (by the headers the build
# found they include), so that the last ones to start are short and the cores
# stay busy to the end instead of one long file finishing alone.
largest_first() {
  local source deps
  deps=$(find "$build" -name '*.cpp.o.d' -exec wc -l {} + 2>/dev/null | grep -v ' total$' || true)
  while IFS= read -r source; do
    awk -v tail="/${source#*/}.o.d" -v source="$source" '
      substr($2, length($2) - length(tail) + 1) == tail { lines = $1 }
      END { print lines + 0, source }' <<<"$deps"
  done | sort -rn -k1,1 | cut -d' ' -f2-
}
mapfile -t sources < <(git ls-files 'src/*.cpp' 'tests/native/*.cpp' 'tools/*.cpp' | largest_first)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# -quiet: only findings; the per-file lines go to the log and are shown on failure.
if run-clang-tidy-19 -clang-tidy-binary "$(command -v "$tidy")" -p "$build" -j "$(nproc)" -quiet \
    "${sources[@]}" >"$log" 2>&1; then
  echo "check_native: clang-tidy clean on ${#sources[@]} files ($((SECONDS - formatted)) s)"
else
  grep -E '(warning|error): ' "$log" | sort -u || cat "$log"
  echo "check_native: clang-tidy FOUND PROBLEMS in ${#sources[@]} files ($((SECONDS - formatted)) s)"
  status=1
fi
# What each file cost (run-clang-tidy's "[ n/N][12.3s] … file" lines): the sum, and the slowest.
sed -nE 's/^\[ *[0-9]+\/[0-9]+\]\[([0-9.]+)s\] .* ([^ ]+)$/\1 \2/p' "$log" | sort -rn |
  awk -v root="$root/" '{ sum += $1; if (NR <= 5) slow = slow sprintf("  %6.1f s  %s\n", $1, substr($2, index($2, root) == 1 ? length(root) + 1 : 1)) }
    END { if (NR) printf "check_native: clang-tidy %.0f s over %d files, the slowest:\n%s", sum, NR, slow }'
echo "check_native: $([ $status = 0 ] && echo passed || echo FAILED) in $((SECONDS - started)) s (load average $(cut -d' ' -f1-3 /proc/loadavg))"
exit $status

#!/usr/bin/env bash
# reproducible.sh CHECKOUT BUILD PRESET WORK: the same sources give the same bytes. The checkout's
# files (tracked or not, none that .gitignore excludes) are copied to WORK, another path, and
# committed into a repository of their own; there, later than BUILD was made, scripts/rock PRESET
# builds the release again (only what the ZIP and the rocks need; the downloads of build/deps
# and build/locales are shared). The ZIP, both rocks and the SHA256SUMS beside them must equal
# BUILD's byte for byte, and scripts/rock must leave nothing outside build/ in the copy.
set -euo pipefail
src=$1 build=$2 preset=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
(cd "$src" && git ls-files -z --cached --others --exclude-standard) |
  (cd "$src" && xargs -0 cp --parents -t "$work")
cd "$work"
git init -q && git add -A && git -c user.name=t -c user.email=t@t commit -qm copy
mkdir -p build && ln -s "$src/build/deps" build/deps && ln -s "$src/build/locales" build/locales
start=$(date +%s)
# Its log lies beside the copy: a file inside would be one of the copy's files.
log=$work.log
scripts/rock "$preset" >"$log" 2>&1 || { cat "$log"; echo "FAIL scripts/rock $preset"; exit 1; }
echo "ok   scripts/rock $preset in $work: $(( $(date +%s) - start )) s"

failed=0
again=$work/build/$preset
names=$(cut -d' ' -f3 "$build/SHA256SUMS")
for name in SHA256SUMS $names; do
  if cmp -s "$build/$name" "$again/$name"; then
    echo "ok   $name: the same bytes"
  else
    failed=1
    echo "FAIL $name differs between $build and $again"
    case "$name" in
      *.zip | *.rock) diff <(unzip -v "$build/$name" | sed 1d) <(unzip -v "$again/$name" | sed 1d) || true ;;
    esac
  fi
done
left=$(git status --porcelain --ignored | grep -v -E '^(\?\?|!!) build/$' || true)
if [ -n "$left" ]; then
  failed=1
  echo "FAIL scripts/rock left files outside build/:"; echo "$left"
else
  echo "ok   scripts/rock left nothing outside build/"
fi
[ "$failed" = 0 ] && rm -rf "$work" "$log"
exit "$failed"

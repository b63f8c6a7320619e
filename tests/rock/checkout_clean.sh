#!/usr/bin/env bash
# checkout_clean.sh CHECKOUT WORK: scripts/rock run in a copy of the checkout (its tracked and
# untracked files, committed into a repository of its own, with the downloads of build/deps and
# build/locales at hand) builds the binary rock and leaves `git status --porcelain --ignored`
# with nothing outside build/.
set -euo pipefail
src=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
(cd "$src" && git ls-files -z --cached --others --exclude-standard) |
  (cd "$src" && xargs -0 cp --parents -t "$work")
cd "$work"
git init -q && git add -A && git -c user.name=t -c user.email=t@t commit -qm copy
mkdir -p build && ln -s "$src/build/deps" build/deps && ln -s "$src/build/locales" build/locales
scripts/rock >rock.log 2>&1 || { cat rock.log; echo "FAIL scripts/rock"; exit 1; }
mv rock.log build/
[ -f build/win32/tovrel-1.0.0-1.win32-x86.rock ] || { echo "FAIL no binary rock"; exit 1; }
left=$(git status --porcelain --ignored | grep -v -E '^(\?\?|!!) build/$' || true)
if [ -n "$left" ]; then
  echo "FAIL scripts/rock left files outside build/:"; echo "$left"; exit 1
fi
echo "ok   scripts/rock left nothing outside build/"
rm -rf "$work"

#!/usr/bin/env bash
# scripts/play with a show whose file name the player would cut at a blank,
# comma or tab: the script says why and stops before it installs, builds or
# opens anything. A plain name in a folder with a blank gets past the check.
# The script runs from a copy of the project's scripts folder whose
# install-deps only leaves a mark and whose cmake fails at once.
set -u
source_play=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/root/scripts" "$work/bin" "$work/show folder"
cp "$source_play" "$work/root/scripts/play"
printf '#!/bin/sh\ntouch "%s/deps-ran"\n' "$work" > "$work/root/scripts/install-deps"
printf '#!/bin/sh\nexit 3\n' > "$work/bin/cmake"
chmod +x "$work/root/scripts/"* "$work/bin/cmake"

failures=0
check() {
  local name=$1 expect_refused=$2
  rm -f "$work/deps-ran"
  : > "$work/show folder/$name"
  local err
  err=$(cd "$work/show folder" && PATH="$work/bin:$PATH" "$work/root/scripts/play" "$name" 2>&1 >/dev/null)
  local rc=$?
  if [ "$expect_refused" = yes ]; then
    if [ $rc -ne 1 ] || [ -e "$work/deps-ran" ] || [[ "$err" != *"rename '$name'"* ]]; then
      echo "FAIL: '$name' should be refused before anything runs (exit $rc, stderr: $err)"
      failures=$((failures + 1))
    else
      echo "ok: '$name' refused: $err"
    fi
  else
    if [ ! -e "$work/deps-ran" ]; then
      echo "FAIL: '$name' should pass the check (exit $rc, stderr: $err)"
      failures=$((failures + 1))
    else
      echo "ok: '$name' passes the check"
    fi
  fi
}

check 'a b.kscx' yes
check 'a,b.kscx' yes
check $'a\tb.kscx' yes
check $'a\nb.kscx' yes
check 'plain.kscx' no
[ $failures -eq 0 ]

#!/usr/bin/env bash
# mkskins as a build tool: --help writes no skins, unknown options and unwritable folders fail
# with "mkskins: message" and the documented exit codes.
set -u
mkskins=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
failures=0
expect() { # expect STATUS PATTERN -- COMMAND...
  local status=$1 pattern=$2; shift 3
  local out; out=$("$@" 2>&1); local got=$?
  if [ "$got" -ne "$status" ] || ! grep -q -- "$pattern" <<<"$out"; then
    echo "FAILED: $* gave $got (wanted $status) and: $out"; failures=$((failures + 1))
  fi
}
expect 0 "^Usage: mkskins" -- "$mkskins" --help
expect 0 "^Usage: mkskins" -- "$mkskins" -h
expect 2 "^mkskins: unrecognized option '--version'" -- "$mkskins" --version
expect 2 "^mkskins: needs the skins folder" -- "$mkskins"
expect 1 "^mkskins: .*/proc/garbwise-no-such-folder" -- "$mkskins" /proc/garbwise-no-such-folder
if [ -n "$(ls -A)" ]; then
  echo "FAILED: the options made files or folders: $(ls -A)"; failures=$((failures + 1))
fi
exit $((failures > 0))

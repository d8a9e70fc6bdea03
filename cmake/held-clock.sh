#!/bin/sh
# Runs a test program ("$@", the program first) under Wine with the clock of
# the prefix's registry server held still (libfaketime in the server alone),
# so that keys written one after the other bear the same last write time, as
# two writes in one tick of Windows' coarse clock do. The programs keep the
# real clock. The server is ended before and after, so that no other test
# meets the held clock. Wine and its quiet settings come from
# scripts/lib/wine-env.sh; a WINE64 in the environment names the Wine to use.
set -e
# shellcheck source-path=SCRIPTDIR source=../scripts/lib/wine-env.sh
. "$(dirname "$0")/../scripts/lib/wine-env.sh"
library=""
for candidate in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
  [ -f "$candidate" ] && library="$candidate" && break
done
if [ -z "$library" ]; then
  echo "held-clock: libfaketime is not installed (scripts/setup installs the faketime package)" >&2
  exit 1
fi
"$WINESERVER" -k 2>/dev/null || true
"$WINESERVER" -w 2>/dev/null || true
# The wall clock held; the monotonic one, which the server's timeouts use, runs.
LD_PRELOAD="$library" FAKETIME="2026-06-01 12:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 "$WINESERVER" -p
status=0
"$WINE64" "$@" || status=$?
"$WINESERVER" -k 2>/dev/null || true
"$WINESERVER" -w 2>/dev/null || true
exit $status

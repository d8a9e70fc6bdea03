#!/bin/sh
# Boots a throwaway Wine prefix for the tests: windows get the system's own
# frames and title bars (not the X window manager's), as on Windows.
set -e
wine="$1"
"$wine" wineboot --init
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null

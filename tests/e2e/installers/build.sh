#!/bin/sh
# Builds the setup programs of the installer tests into OUT: an NSIS
# installer (with its uninstaller inside) and a Windows Installer package,
# each with an icon of one flat colour that the tests look for on screen.
# Usage: build.sh SOURCE_DIR OUT_DIR
set -e
src="$1"
out="$2"
mkdir -p "$out"
# Fabrikam Notes is magenta, Northwind Tools cyan.
convert -size 32x32 xc:'#FF00FF' -define icon:auto-resize=32,16 "$out/notes.ico"
convert -size 32x32 xc:'#00FFFF' -define icon:auto-resize=32,16 "$out/tools.ico"
makensis -V2 -DOUTFILE="$out/notes-setup.exe" -DICON="$out/notes.ico" "$src/notes.nsi"
# wixl looks for the files that the package holds from the folder it runs in.
src=$(cd "$src" && pwd)
cd "$out"
wixl -a x64 -D Icon=tools.ico -o tools.msi "$src/tools.wxs"

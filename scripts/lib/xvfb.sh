# shellcheck shell=bash
# Sourced by the scripts that open windows (scripts/run, scripts/test,
# scripts/bench), from the repository's root.
#
# rerun_under_xvfb "$@": with no X display, runs the calling script again,
# with the same arguments, under a virtual X server (a screen of 1280x1024
# at 24 bits, on the first free display number, no TCP), and exits with its
# status; with a display, or already under Xvfb, returns and lets the
# script go on.
rerun_under_xvfb() {
  if [ -n "${DISPLAY:-}" ] || [ -n "${VARNOLET_UNDER_XVFB:-}" ]; then
    return 0
  fi
  export VARNOLET_UNDER_XVFB=1
  # The script by its path from the root, where the caller stands now: $0
  # may be relative to the folder it was started from.
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$PWD/scripts/${0##*/}" "$@"
}

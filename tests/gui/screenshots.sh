#!/usr/bin/env bash
# Takes screenshots of the desktop application under Xvfb, on a temporary demo library:
#   tests/gui/screenshots.sh [build folder] [output folder]
# Writes app-screen.png (the X screen with the running vellumDesktop), window-label-grid.png,
# window-all-grid.png, window-all-list.png, account-dialog.png and alert-error.png (Qt's own grab
# of the windows), and what each area's vellum_*_shots program adds: store-site-list.png,
# viewer-web.png, viewer-builtin.png, viewer-fullscreen.png, viewer-page-12-of-40.png (the
# built-in display gone to page 12 of a forty-page document through the toolbar's go-to-page
# field, its indicator reading "page 12 of 40"), the download dialog's pictures and a
# registration's (registration-progress.png with its "Downloading" text, and
# registration-download-error.png for a store that answers 404), and the browsing of the library:
# window-search.png (a search being typed, the status bar counting "n of m contents"),
# window-sorted-list.png (the list sorted by title after a click on its heading) and
# window-details.png (the details pane beside the grid for the selected content), and reading in
# the built-in display: reading-find.png (hits marked, "3 of 6" beside the field),
# reading-outline.png, reading-spread-rtl.png (pages 5 and 4 of a book read from the right),
# reading-selection.png and reading-night.png.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
out="${2:-$build/screenshots}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

for program in "$build/tools/vellum_demo_library" "$build/tools/vellum_window_shots" \
               "$build/tools/vellum_grab_screen" "$build/VellumDesktop.app/bin/vellumDesktop"; do
  [ -x "$program" ] || { echo "screenshots: $program is missing; build the targets first" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is missing (scripts/bootstrap installs it)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bundle="$work/VellumDesktop.app"
export VELLUM_BUNDLE="$bundle" LANGUAGE=en QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Under AddressSanitizer: leaks inside the system libraries of the X platform are not ours.
export LSAN_OPTIONS="suppressions=$here/tests/gui/lsan-system.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
QT_QPA_PLATFORM=offscreen "$build/tools/vellum_demo_library" "$bundle" "$build/VellumDesktop.app/Resources"
# The application's network status monitor probes the server host: keep it on loopback.
python3 - "$bundle/Vellum/config/config.plist" <<'PY'
import plistlib, sys
try:
    with open(sys.argv[1], "rb") as f:
        settings = plistlib.load(f)
except Exception:
    settings = {}
settings["production_host"] = "127.0.0.1:1"
with open(sys.argv[1], "wb") as f:
    plistlib.dump(settings, f)
PY

xvfb-run -a -s "-screen 0 1100x720x24" bash -c '
  set -euo pipefail
  "$1/VellumDesktop.app/bin/vellumDesktop" &
  app=$!
  "$1/tools/vellum_grab_screen" "$2/app-screen.png" 4000
  kill "$app"
  wait "$app" || true
  "$1/tools/vellum_window_shots" "$2"
  # Every other area (viewer, store views, dialogs) has its own shots program.
  for shots in "$1"/tools/vellum_*_shots; do
    [ "$shots" = "$1/tools/vellum_window_shots" ] || "$shots" "$2"
  done
' screenshots "$build" "$out"
for picture in viewer-page-12-of-40.png window-search.png window-sorted-list.png window-details.png; do
  [ -s "$out/$picture" ] || { echo "screenshots: $picture is missing" >&2; exit 1; }
done
ls -l "$out"/*.png

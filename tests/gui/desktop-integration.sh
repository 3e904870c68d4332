#!/usr/bin/env bash
# Checks the desktop entry and the data files' MIME type in the build's resources: the MIME
# package compiles, names the data files by extension and by their "VLDATA" magic, and the
# desktop entry opens that type with the file's path. Nothing is installed for the user.
#   tests/gui/desktop-integration.sh <resources folder>
set -euo pipefail
resources="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "desktop-integration: $*" >&2; exit 1; }

mkdir -p "$work/mime/packages"
cp "$resources/mime/packages/vellum-data.xml" "$work/mime/packages/"
XDG_DATA_DIRS="$work" update-mime-database "$work/mime" >/dev/null || fail "the MIME package does not compile"
grep -q '^50:application/x-vellum-data:\*\.vld$' "$work/mime/globs2" || fail "no *.vld glob"
grep -aq 'VLDATA' "$work/mime/magic" || fail "no VLDATA magic"
grep -q 'application/x-vellum-data' "$work/mime/types" || fail "type not listed"

entry="$resources/vellum-desktop.desktop"
grep -qx 'Type=Application' "$entry" || fail "not an application entry"
grep -qx 'Exec=vellumDesktop %f' "$entry" || fail "Exec does not pass the file"
grep -qx 'MimeType=application/x-vellum-data;' "$entry" || fail "MimeType missing"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
echo "desktop-integration: ok"

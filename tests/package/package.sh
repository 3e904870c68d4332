#!/usr/bin/env bash
# Tests of the Debian packages made from the build the suite already made:
#   tests/package/package.sh <build folder> build      cpack -G DEB into <build>/packages
#   tests/package/package.sh <build folder> install    the installed programs in a temporary root
#   tests/package/package.sh <build folder> validate   desktop-file-validate, appstreamcli, lintian
#   tests/package/package.sh <build folder> desktop    the installed desktop program registers a purchase
#   tests/package/package.sh <build folder> system     installs both packages on this machine and checks
#                                                      the service's life cycle (root on a throw-away
#                                                      machine only; not part of the suite)
set -euo pipefail
build="$(cd "$1" && pwd)"
mode="$2"
packages="$build/packages"
fail() { echo "package $mode: $*" >&2; exit 1; }

debs() { ls "$packages"/vellum-desktop_*.deb "$packages"/vellum-weblibd_*.deb; }

# Unpacks both packages into a new temporary root; prints the root.
unpack() {
  local root="$1/root"
  mkdir -p "$root"
  for deb in $(debs); do dpkg-deb -x "$deb" "$root"; done
  echo "$root"
}

source_dir="$(cd "$(dirname "$0")/../.." && pwd)"

# The programs of the packages: built with the distribution's hardening flags, and naming no
# folder of the build (so that a build elsewhere gives the same bytes).
check_binaries() {
  local root="$1" sanitized=0 file
  grep -q '^VELLUM_DISTRO_FLAGS:BOOL=ON' "$build/CMakeCache.txt" ||
    fail "the build was not configured with -DVELLUM_DISTRO_FLAGS=ON (test.sh and scripts/package do)"
  grep -q '^VELLUM_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" && sanitized=1
  for file in "$root"/usr/bin/* "$root"/usr/sbin/* "$root"/usr/lib/vellum-desktop/*; do
    local name="${file#$root/}" dynamic symbols text
    # Whole outputs first: "grep -q" on a pipe ends early, which pipefail reports as a failure.
    dynamic="$(readelf -d "$file")"
    symbols="$(nm -D "$file")"
    text="$(strings -a "$file")"
    grep -q 'BIND_NOW\|FLAGS.*NOW' <<<"$dynamic" || fail "$name is not linked with -z now"
    grep -q GNU_RELRO <<<"$(readelf -lW "$file")" || fail "$name has no read-only relocations"
    grep -q ' U __stack_chk_fail' <<<"$symbols" || fail "$name has no stack protector"
    # A sanitizer build goes without fortified calls (cmake/DistroFlags.cmake says why).
    if [ "$sanitized" -eq 0 ] && ! grep -q ' U __[a-z0-9_]*_chk' <<<"$symbols"; then
      fail "$name calls no fortified function"
    fi
    local named
    named="$(grep -F -e "$build" -e "$source_dir" <<<"$text" || true)"
    [ -z "$named" ] || fail "$name names the build's folders: $(head -n 3 <<<"$named")"
    # GCC keeps the sanitizers' source locations as the command line names them, unmapped.
    if [ "$sanitized" -eq 0 ]; then
      named="$(grep -E '^(\.\./)+[A-Za-z]' <<<"$text" || true)"
      [ -z "$named" ] || fail "$name names its sources relative to the build folder: $(head -n 3 <<<"$named")"
    fi
  done
}

# Every image the window draws must load with what the package declares: Qt reads PNG, BMP and
# the portable formats itself and the others through plug-ins, which dpkg-shlibdeps cannot see.
# Each plug-in's package must be among the dependencies (the shared-library ones included).
check_image_plugins() {
  local root="$1" deb="$2" depends file type plugin path owner checked=0
  depends="$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')"
  while IFS= read -r -d '' file; do
    type="$(file --mime-type -b "$file")"
    case "$type" in
      image/png | image/bmp | image/x-portable-*) continue ;;
      image/tiff) plugin=qtiff ;;
      image/vnd.microsoft.icon) plugin=qico ;;
      image/gif) plugin=qgif ;;
      image/jpeg) plugin=qjpeg ;;
      image/svg+xml) plugin=qsvg ;;
      image/webp) plugin=qwebp ;;
      image/*) fail "${file#$root/} is $type, which no Qt image plug-in here reads" ;;
      *) continue ;;
    esac
    path="$(ls /usr/lib/*/qt6/plugins/imageformats/lib$plugin.so 2>/dev/null | head -n 1)"
    [ -n "$path" ] || fail "${file#$root/} ($type) needs Qt's $plugin plug-in, which is not installed here"
    owner="$(dpkg -S "$path" | cut -d: -f1)"
    grep -qx "$owner" <<<"$depends" || fail "${file#$root/} ($type) needs $owner, which the package does not depend on"
    checked=$((checked + 1))
  done < <(find "$root/usr/share/vellum-desktop/Resources" -type f -print0)
  echo "package build: $checked images need plug-ins, each from a declared dependency"
}

# Every path under the prefix with its size and time, to show that nothing was written there.
snapshot() { find "$1/usr" -printf '%p %s %T@\n' | sort; }

case "$mode" in
build)
  rm -rf "$packages"
  (cd "$build" && cpack -G DEB -B "$packages" >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log" >&2; fail "cpack failed"; }
  rm -rf "$packages/_CPack_Packages"
  debs >/dev/null || fail "the two packages are missing"
  for deb in $(debs); do
    echo "== $(basename "$deb")"
    dpkg-deb -f "$deb" Package Version Depends Recommends Suggests
    dpkg-deb -c "$deb" | awk '{print $6}'
  done
  # What dpkg-shlibdeps cannot see: Qt's TIFF plug-in for the images, xdg-open for the sites.
  desktop_deb="$(ls "$packages"/vellum-desktop_*.deb)"
  dpkg-deb -f "$desktop_deb" Depends | tr ',' '\n' | grep -qx ' *qt6-image-formats-plugins' ||
    fail "vellum-desktop does not depend on qt6-image-formats-plugins"
  dpkg-deb -f "$desktop_deb" Recommends | grep -qw xdg-utils || fail "vellum-desktop does not recommend xdg-utils"
  # The service: its user, enabling, stopping and purge, and the administrator's settings file.
  weblibd_deb="$(ls "$packages"/vellum-weblibd_*.deb)"
  control="$(mktemp -d)"
  dpkg-deb -e "$weblibd_deb" "$control"
  for script in postinst prerm postrm; do
    [ -x "$control/$script" ] || fail "vellum-weblibd has no $script"
    sh -n "$control/$script" || fail "vellum-weblibd's $script is not a valid shell script"
  done
  grep -qx /etc/vellum-weblibd/weblibd.conf "$control/conffiles" || fail "weblibd.conf is not a conffile"
  grep -q 'deb-systemd-helper enable' "$control/postinst" || fail "postinst does not enable the service"
  grep -q 'deb-systemd-invoke stop' "$control/prerm" || fail "prerm does not stop the service"
  grep -q 'rm -rf /var/lib/vellum-weblibd' "$control/postrm" || fail "postrm does not purge the state"
  dpkg-deb -f "$weblibd_deb" Depends | grep -qw adduser || fail "vellum-weblibd does not depend on adduser"
  rm -rf "$control"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  root="$(unpack "$work")"
  check_binaries "$root"
  check_image_plugins "$root" "$desktop_deb"
  echo "package build: programs hardened, no build folder named, maintainer scripts present"
  ;;

install)
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  root="$(unpack "$work")"
  before="$(snapshot "$root")"
  for program in usr/bin/vellumDesktop usr/bin/vellumctl usr/bin/verstamp usr/sbin/weblibd \
    usr/lib/vellum-desktop/vellum-restart usr/lib/vellum-desktop/vellum-textextract; do
    [ -x "$root/$program" ] || fail "$program is not installed"
  done
  [ -f "$root/usr/share/vellum-desktop/Resources/Info.plist" ] || fail "no resources under share/vellum-desktop"
  export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
  unset VELLUM_BUNDLE VELLUM_LIBRARY
  mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

  version="$("$root/usr/bin/vellumctl" --version)"
  [[ "$version" =~ ^vellumctl\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed \"$version\""

  library_id="$("$root/usr/bin/vellumctl" init | sed -n 's/^library id: //p')"
  [[ "$library_id" =~ ^[0-9a-f]{32}$ ]] || fail "init printed no library ID"
  [ -f "$XDG_DATA_HOME/vellum-desktop/Vellum/contents/contents" ] || fail "no library under \$XDG_DATA_HOME"

  "$root/usr/bin/verstamp" -cmd add -app "$XDG_DATA_HOME/vellum-desktop" -libid "$library_id" >"$work/verstamp.out"
  grep -q "$XDG_DATA_HOME/vellum-desktop/Vellum" "$work/verstamp.out" || fail "verstamp did not record the library root"

  # A folder of one's own as the library: the texts still come from the installed resources.
  "$root/usr/bin/vellumctl" --library "$work/mylib" init >/dev/null
  [ -d "$work/mylib/Vellum/contents" ] || fail "--library did not place the library"
  status=0
  "$root/usr/bin/vellumctl" --bundle "$work/bundle" add "$work/nowhere.vld" 2>"$work/add.err" || status=$?
  [ "$status" -ne 0 ] || fail "adding a missing data file succeeded"
  if grep -q 'VLMsg\|VLErr' "$work/add.err"; then fail "a bare strings key was printed: $(cat "$work/add.err")"; fi

  [ "$before" = "$(snapshot "$root")" ] || fail "something was written under the prefix"
  echo "package install: ok ($version, library $library_id)"
  ;;

validate)
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  root="$(unpack "$work")"
  # Each validator must be there (scripts/bootstrap installs them) and must pass: a missing one
  # or one that reports an error fails the test.
  for tool in desktop-file-validate appstreamcli lintian systemd-analyze; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/bootstrap installs it)"
  done
  status=0
  desktop-file-validate "$root/usr/share/applications/vellum-desktop.desktop" || status=$?
  [ "$status" -eq 0 ] || fail "desktop-file-validate failed (exit $status)"
  status=0
  appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/com.vellum.VellumDesktop.metainfo.xml" \
    || status=$?
  [ "$status" -eq 0 ] || fail "appstreamcli validate failed (exit $status)"
  # The service's confinement: "OK" or better (an exposure level below 5 of 10).
  unit="$root/usr/lib/systemd/system/vellum-weblibd.service"
  status=0
  systemd-analyze security --offline=true --threshold=49 "$unit" >"$work/security.out" 2>&1 || status=$?
  tail -n 1 "$work/security.out"
  [ "$status" -eq 0 ] || fail "the service is too exposed: $(tail -n 1 "$work/security.out")"
  # Errors fail; warnings are listed (the README explains the ones that stay).
  status=0
  lintian --tag-display-limit 0 --suppress-tags-from-file "$(dirname "$0")/lintian-overrides" $(debs) \
    >"$work/lintian.out" || status=$?
  cat "$work/lintian.out"
  if grep -q '^E:' "$work/lintian.out"; then fail "lintian reports errors"; fi
  [ "$status" -eq 0 ] || fail "lintian failed (exit $status)"
  echo "package validate: 4 of 4 validators ran and passed"
  ;;

desktop)
  work="$(mktemp -d)"
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; pkill -f "^$work/root/usr/bin/vellumDesktop" || true
        [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
  root="$(unpack "$work")"
  before="$(snapshot "$root")"
  export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
  export TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen
  unset VELLUM_BUNDLE VELLUM_LIBRARY
  mkdir -p "$HOME" "$TMPDIR" && mkdir -m 700 "$XDG_RUNTIME_DIR"
  bin="$root/usr/bin"
  weblibd="$root/usr/sbin/weblibd"

  tls="$work/tls"
  mkdir -p "$tls"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tls/ca.key" -out "$tls/ca.pem" -days 2 \
    -subj "/CN=Vellum Package Test CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout "$tls/server.key" -out "$tls/server.csr" -subj "/CN=localhost" 2>/dev/null
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$tls/ext.cnf"
  openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial \
    -out "$tls/server.pem" -days 2 -extfile "$tls/ext.cnf" 2>/dev/null

  server="$work/server"
  "$weblibd" serve --data "$server" --cert "$tls/server.pem" --key "$tls/server.key" --port 0 --quiet \
    >"$work/weblibd.out" 2>"$work/weblibd.log" &
  pids+=($!)
  for _ in $(seq 100); do grep -q 'listening on' "$work/weblibd.out" 2>/dev/null && break; sleep 0.1; done
  port="$(sed -n 's/.*listening on https:\/\/[^:]*:\([0-9]*\).*/\1/p' "$work/weblibd.out" | head -n 1)"
  [ -n "$port" ] || fail "weblibd did not start: $(cat "$work/weblibd.log")"
  echo "package-code-1" | "$weblibd" admin --data "$server" create-account --user reader --access-code-stdin >/dev/null

  mkdir -p "$work/store"
  "$build/tools/vellum_demo_store" "$work/store" >"$work/titles"
  IFS='|' read -r number title author <"$work/titles"
  contents_id="$("$weblibd" admin --data "$server" add-publication --file "$work/store/$number.pdf" \
    --thumb "$work/store/$number.png" --type QNPDF --title "$title" --author "$author" 2>/dev/null)"

  library_id="$("$bin/vellumctl" init | sed -n 's/^library id: //p')"
  echo "package-code-1" | "$bin/vellumctl" account --user reader >/dev/null
  python3 - "$XDG_DATA_HOME/vellum-desktop/Vellum/config/config.plist" "localhost:$port" "$tls/ca.pem" <<'PY'
import plistlib, sys
path, host, ca = sys.argv[1:4]
try:
    with open(path, "rb") as f:
        settings = plistlib.load(f)
except Exception:
    settings = {}
# No question after a registration (whether to synchronise now): nobody answers it here.
settings.update({"production_host": host, "ca_bundle": ca, "dl_autosave": "0", "msgflag_autosave": "0"})
with open(path, "wb") as f:
    plistlib.dump(settings, f)
PY
  # The desktop's road for a purchase: the browser saves it in ~/Downloads, and opening it
  # (xdg-open, a file manager) starts the program the MIME database names for its type. Both the
  # type and the desktop entry come from the package, installed for this user only.
  mkdir -p "$HOME/Downloads" "$XDG_DATA_HOME/applications" "$XDG_DATA_HOME/mime/packages"
  "$weblibd" admin --data "$server" purchase --user reader --contents-id "$contents_id" \
    --library-id "$library_id" --out "$HOME/Downloads/purchase.vld" --tag Packaged >/dev/null
  cp "$root/usr/share/applications/vellum-desktop.desktop" "$XDG_DATA_HOME/applications/"
  cp "$root/usr/share/mime/packages/vellum-desktop.xml" "$XDG_DATA_HOME/mime/packages/"
  update-mime-database "$XDG_DATA_HOME/mime" >/dev/null
  update-desktop-database "$XDG_DATA_HOME/applications"
  export PATH="$bin:$PATH" XDG_DATA_DIRS="$XDG_DATA_HOME:/usr/share"
  type="$(xdg-mime query filetype "$HOME/Downloads/purchase.vld")"
  [ "$type" = "application/x-vellum-data" ] || fail "the data file's type is \"$type\""
  handler="$(xdg-mime query default application/x-vellum-data)"
  [ "$handler" = "vellum-desktop.desktop" ] || fail "the type opens with \"$handler\""
  # Opening the file the way a browser or a file manager does outside a desktop session: xdg-open
  # asks the MIME database only when it believes a display is there (it only looks at the
  # variable; the program itself draws offscreen), and then runs the handler's Exec line.
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
  DISPLAY="${DISPLAY:-:0}" xdg-open "$HOME/Downloads/purchase.vld" >"$work/desktop.log" 2>&1 &
  pids+=($!)
  echo "package desktop: work in $work"
  registered() { "$bin/vellumctl" list 2>/dev/null | grep -F "$1" | grep -q "$2"; }
  for _ in $(seq 600); do
    registered "$title" Packaged && break
    kill -0 "${pids[1]}" 2>/dev/null || fail "the desktop program ended: $(cat "$work/desktop.log")"
    sleep 0.2
  done
  registered "$title" Packaged || fail "opening the file did not register the purchase: $(cat "$work/desktop.log")"

  # A second purchase opened while the window runs: the new launch hands it over and ends.
  IFS='|' read -r number2 title2 author2 < <(sed -n 2p "$work/titles")
  contents_id2="$("$weblibd" admin --data "$server" add-publication --file "$work/store/$number2.pdf" \
    --thumb "$work/store/$number2.png" --type QNPDF --title "$title2" --author "$author2" 2>/dev/null)"
  "$weblibd" admin --data "$server" purchase --user reader --contents-id "$contents_id2" \
    --library-id "$library_id" --out "$HOME/Downloads/purchase2.vld" --tag Packaged >/dev/null
  DISPLAY="${DISPLAY:-:0}" timeout 60 xdg-open "$HOME/Downloads/purchase2.vld" >"$work/second.log" 2>&1 ||
    fail "the second launch did not hand its file over and end: $(cat "$work/second.log")"
  for _ in $(seq 600); do
    registered "$title2" Packaged && break
    sleep 0.2
  done
  registered "$title2" Packaged || fail "the handed-over purchase was not registered: $(cat "$work/desktop.log")"

  # The window's start-up that follows (update check off in a system install) writes nothing
  # under the prefix either.
  sleep 3
  [ "$before" = "$(snapshot "$root")" ] || fail "something was written under the prefix"
  echo "package desktop: ok (\"$title\" opened with xdg-open through its MIME type's handler by the installed program; \"$title2\" handed over by a second launch)"
  ;;

system)
  [ "$(id -u)" -eq 0 ] || fail "needs root"
  [ -n "${VELLUM_THROWAWAY_MACHINE:-}" ] || fail "installs system-wide: set VELLUM_THROWAWAY_MACHINE=1 to go on"
  unit=vellum-weblibd.service
  wants=/etc/systemd/system/multi-user.target.wants/$unit
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq $(debs) >/dev/null
  getent passwd vellum-weblibd >/dev/null || fail "the service's user was not made"
  [ -L "$wants" ] || fail "the service was not enabled"
  [ -f /etc/vellum-weblibd/weblibd.conf ] || fail "no settings file"
  # What systemd does at the service's start, then the service's command as the unit runs it.
  state=/var/lib/vellum-weblibd
  install -d -m 0700 -o vellum-weblibd -g vellum-weblibd "$state"
  echo "system-code-1" | weblibd admin --data "$state" create-account --user admin-test --access-code-stdin >/dev/null
  [ -z "$(find "$state" ! -user vellum-weblibd)" ] || fail "admin left files the service cannot own: $(find "$state" ! -user vellum-weblibd)"
  runuser -u vellum-weblibd -- /usr/sbin/weblibd serve --config /etc/vellum-weblibd/weblibd.conf --data "$state" \
    --port 0 >/tmp/weblibd-system.out 2>&1 &
  server=$!
  for _ in $(seq 100); do grep -q 'listening on' /tmp/weblibd-system.out && break; sleep 0.1; done
  grep -q 'listening on http://127.0.0.1:' /tmp/weblibd-system.out || fail "the service's command did not start: $(cat /tmp/weblibd-system.out)"
  kill "$server"; wait "$server" || true
  apt-get remove -y -qq vellum-weblibd >/dev/null
  [ -d "$state" ] || fail "removal deleted the state"
  apt-get purge -y -qq vellum-weblibd vellum-desktop >/dev/null
  [ ! -e "$wants" ] && [ ! -L "$wants" ] || fail "a purge left $wants"
  [ ! -e "$state" ] || fail "a purge left $state"
  [ ! -e /etc/vellum-weblibd/weblibd.conf ] || fail "a purge left the settings file"
  echo "package system: user made, service enabled, admin files the service's, removal keeps and purge deletes the state"
  ;;

*)
  fail "unknown mode"
  ;;
esac

#!/usr/bin/env bash
# The main job: builds the programs and runs them on a local library.
# For now this is a verstamp round trip: the built application folder is recorded in a
# throw-away version-info registry and the registry is shown.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/bootstrap
build=build/run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target verstamp vellum_resources
app="$PWD/$build/VellumDesktop.app"
registry="$(mktemp -d)/versions.plist"
libid="$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')"
"$app/bin/verstamp" -cmd add -app "$app" -libid "$libid" -file "$registry"
echo "--- $registry"
cat "$registry"

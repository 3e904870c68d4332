#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the desktop application on a local
# demo web library (scripts/run-demo says what it sets up).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/bootstrap
exec scripts/run-demo "$@"

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, integration, end-to-end).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
# Optional services the integration tests use (a PostgreSQL server, say); the script
# exports what the tests read, such as SOLVANE_TEST_PG_URL, and may skip itself when not root.
if [ -f scripts/test-services.sh ]; then source scripts/test-services.sh; fi
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp}
cd build
ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 300

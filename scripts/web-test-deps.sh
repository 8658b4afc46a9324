#!/usr/bin/env bash
# Installs what the browser tests (tests/web) run with: Debian's chromium (through
# scripts/deps.sh) and the npm package playwright-core at the version pinned in
# tests/web/package-lock.json, into tests/web/node_modules (npm ci, again only when the lock
# file changed). Node.js and npm come with the machine; as root, Debian's are installed when
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends nodejs npm
  else
    echo "Node.js and npm are missing. Run as root:" >&2
    echo "  sudo apt-get install -y nodejs npm" >&2
    exit 1
  fi
fi
web=tests/web
stamp=$web/node_modules/.package-lock.json
if [ -f "$stamp" ] && [ -d "$web/node_modules/playwright-core" ] && ! [ "$web/package-lock.json" -nt "$stamp" ]; then
  exit 0
fi
# One install at a time when several test runs start together.
exec 9>"$web/.npm-install.lock"
flock 9
if [ -f "$stamp" ] && [ -d "$web/node_modules/playwright-core" ] && ! [ "$web/package-lock.json" -nt "$stamp" ]; then
  exit 0
fi
(cd "$web" && npm ci --no-audit --no-fund --loglevel=error)

#!/usr/bin/env bash
# Installs the reference server's packages (npm ci) only when they are
# missing or server/package-lock.json changed since the last install.
set -euo pipefail
server="$(cd "$(dirname "$0")/../server" && pwd)"
stamp="$server/node_modules/.kestrova-lock-sha256"
want=$(sha256sum "$server/package-lock.json" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then exit 0; fi
echo "Installing the server's packages (npm ci)"
(cd "$server" && npm ci --no-audit --no-fund)
echo "$want" >"$stamp"

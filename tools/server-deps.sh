#!/usr/bin/env bash
# Installs the reference server's packages (npm ci) only when they are
# missing, or server/package-lock.json or the rules sources its referee addon
# is compiled from changed since the last install.
set -euo pipefail
server="$(cd "$(dirname "$0")/../server" && pwd)"
stamp="$server/node_modules/.kestrova-lock-sha256"
want=$(cat "$server/package-lock.json" "$server/native/binding.gyp" "$server/native/"*.cpp \
  "$server/../src/rules/"*.h "$server/../src/rules/"*.cpp | sha256sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then exit 0; fi
echo "Installing the server's packages (npm ci)"
(cd "$server" && npm ci --no-audit --no-fund)
echo "$want" >"$stamp"

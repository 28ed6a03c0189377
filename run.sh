#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the program in ./run (the start-up directory).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/build.sh
mkdir -p run
# The lookup files are reference data built with the program; the program only reads them.
cp -f build/lookup/English.TPS build/lookup/French.TPS run/
cd run
exec ../build/src/app/nr4 "$@"

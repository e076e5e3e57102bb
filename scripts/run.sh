#!/usr/bin/env bash
# Sets up, builds and starts Talmora. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/talmora "$@"

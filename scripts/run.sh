#!/usr/bin/env bash
# Installs what is needed, builds, and starts Rowquill from the build tree's
# program folder (build/program), where it keeps its settings file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
bash scripts/build.sh
exec build/program/rowquill

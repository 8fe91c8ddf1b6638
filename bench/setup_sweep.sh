#!/usr/bin/env bash
# The full interruption sweep of the set-up, run by hand (CTest runs a shorter one):
# "zorb -SETUP" killed at 32 points of a new station's set-up and at 32 points of an
# upgrade in place, the disk filled at 8 levels each (a small tmpfs when run as root, and a
# file size limit), and zorb-install killed at 16 points. Each point prints one line: where
# the run was stopped, what the next run did; every result is compared with a clean run.
#
#   bench/setup_sweep.sh            # after scripts/build
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${ZORB_BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen ZORB_SETUP_SWEEP=full
exec "$dir/tests/test_app" --gtest_filter='SetupInterrupted*:InstallInterrupted*' "$@"

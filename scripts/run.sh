#!/usr/bin/env bash
# Builds everything, makes the demo library (a SQLite database of a few
# thousand items with its data source, settings files and sounds) in
# build/demo, and starts the exit-check program on it. Without a display the
# window runs under Xvfb. Demo barcodes: build/demo/demo-barcodes.txt.
# Usage: scripts/run.sh [--no-install] [--no-build]
#   --no-install skips the package install, --no-build the configure and build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
take_switches "$@"

install_and_build

demo=build/demo
make_demo "$demo" --items "${DEMO_ITEMS:-3000}"

export ODBCSYSINI=$PWD/$demo ODBCINI=$PWD/$demo/odbc.ini EXITDESK_SETTINGS_DIR=$PWD/$demo/settings
echo
echo "Demo barcodes (all of them in $demo/demo-barcodes.txt):"
grep -E '^[0-9]' "$demo/demo-barcodes.txt" | head -n 12 | sed 's/^/  /'
echo

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting the exit-check window. Scan or type a barcode and press Enter."
  exec build/bin/cleared-for-exit
else
  echo "No display here: the window runs under Xvfb, a virtual display, where it cannot be seen."
  echo "Stop it with Ctrl+C. On a desktop the same command shows the window."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/cleared-for-exit
fi

#!/usr/bin/env bash
# Runs a command on a virtual desktop of its own with an XEmbed tray host,
# so that tests that need a static screen or the tray disturb no other test.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/desktop.sh"
desktop_start >/dev/null
desktop_start_tray
"$@"

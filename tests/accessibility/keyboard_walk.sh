#!/usr/bin/env bash
# Walks through the program with the keyboard only, over the accessibility bus, in a virtual
# display and a D-Bus session of its own, on a fresh data folder with the demo bank.
#   keyboard_walk.sh <vexamo> <vexamo_demobank> <demo sources>
# Exit 77 (skipped, with the reason) when the display, the bus or the tools cannot start.
set -uo pipefail
vexamo="$1"
demobank="$2"
demo="$3"
here="$(cd "$(dirname "$0")" && pwd)"
skip() { echo "SKIP: $*"; exit 77; }

# Debian's Python carries the accessibility modules; another python3 on PATH may not.
py=/usr/bin/python3
[ -x "$py" ] || skip "no /usr/bin/python3"
"$py" -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"
for tool in xvfb-run dbus-run-session openbox xdotool; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
xvfb-run -a true >/dev/null 2>&1 || skip "Xvfb cannot start"
dbus-run-session -- true >/dev/null 2>&1 || skip "dbus-run-session cannot start a session bus"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$demobank" "$demo" "$work/datos" >"$work/demobank.log" 2>&1 ||
  { cat "$work/demobank.log"; echo "FAIL: the demo bank could not be built"; exit 1; }
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
timeout 100 xvfb-run -a -s "-screen 0 1280x1024x24" \
  dbus-run-session -- "$py" "$here/keyboard_walk.py" "$vexamo" "$work/datos"

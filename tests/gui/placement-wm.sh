#!/usr/bin/env bash
# Starts and quits the program several times under a real window manager (openbox on
# a virtual X server) and checks that the window comes back exactly where it was,
# after the first start and after the user moved it. Exit 77 (skipped) without the tools.
#   placement-wm.sh PATH-TO-PROGRAM
set -u
prog=${1:?usage: placement-wm.sh PROGRAM}
. "$(dirname "$0")/wm-session.sh" xdotool xwininfo

geometry() { # client area x y w h of window $1
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

# One start and quit; $1 = "move X Y" to move the window before quitting.
# Prints the window's geometry as shown (after the move, if any).
cycle() {
  "$prog" >"$root/program.log" 2>&1 & local app=$!
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "Quenfall 5.1" | head -1)
  [ -n "$id" ] || { echo "FAIL: the window did not appear" >&2; kill $app; return 1; }
  sleep 1
  if [ "${1:-}" = move ]; then
    xdotool windowmove --sync "$id" "$2" "$3"; sleep 0.5
  fi
  geometry "$id"
  # On a busy machine the window manager may take the key before the window is active:
  # ask again, up to three times, before calling it a failure to quit.
  for _ in 1 2 3; do
    xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4 2>/dev/null
    for _ in $(seq 100); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
    kill -0 $app 2>/dev/null || break
  done
  if kill -0 $app 2>/dev/null; then echo "FAIL: the program did not quit" >&2; kill $app; return 1; fi
  wait $app
}

fail=0
first=$(cycle) || exit 1
for run in 2 3; do
  again=$(cycle) || exit 1
  [ "$again" = "$first" ] || { echo "FAIL: start $run shows the window at $again, the first at $first"; fail=1; }
done
moved=$(cycle move 200 150) || exit 1
again=$(cycle) || exit 1
[ "$again" = "$moved" ] || { echo "FAIL: after a move to $moved the next start shows $again"; fail=1; }
echo "first: $first; moved: $moved; stored: $(grep -h FTPMain "$XDG_CONFIG_HOME"/*/*.INI)"
exit $fail

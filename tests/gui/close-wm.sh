#!/usr/bin/env bash
# Starts the program under a real window manager (openbox on a virtual X server) and
# sends it, once per start, the close request a window manager sends for the close
# box (a WM_DELETE_WINDOW client message), at different moments after the window
# appeared. Each first request must close the window, the program must end without a
# crash, and the settings file must then hold every key the program writes at exit.
# Exit 77 (skipped) without the tools.
#   close-wm.sh PROGRAM [ROUNDS]
set -u
prog=${1:?usage: close-wm.sh PROGRAM [ROUNDS]}
rounds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wm-session.sh" xdotool xwininfo python3

# What the program writes at exit, besides the placement.
exit_keys=(Serverdir Compdir TraceInfo HomeSuchfilter HomeDownSort ServerSuchfilter ServerDownSort PanelBreite pnHosts)

alive() { kill -0 "$1" 2>/dev/null; }
# Waits up to $2 tenths of a second for process $1 to end.
ends_within() { for _ in $(seq "$2"); do alive "$1" || return 0; sleep 0.1; done; ! alive "$1"; }

ignored=0 crashed=0 incomplete=0 fail=0
for round in $(seq "$rounds"); do
  # Every other start keeps the last run's file (the window comes back where it was);
  # the others leave only the remote folder, so all else must come from this exit.
  ini=$(ls "$XDG_CONFIG_HOME"/*/*.INI 2>/dev/null | head -1)
  if [ -n "$ini" ] && [ $((round % 2)) = 0 ]; then
    sed -i "s|^Serverdir=.*|Serverdir=/runde-$round|" "$ini"
  elif [ -n "$ini" ]; then
    printf '[Optionen]\nServerdir=/runde-%s\n' "$round" >"$ini"
  fi
  "$prog" >"$root/program.log" 2>&1 & app=$!
  id=$(timeout 30 xdotool search --sync --onlyvisible --name "Quenfall 5.1" | head -1)
  if [ -z "$id" ]; then
    echo "FAIL round $round: the window did not appear"; kill "$app"; wait "$app"; fail=1; continue
  fi
  # Right after the window appeared (start-up still settling) or a little later.
  case $((round % 3)) in
    1) sleep 0 ;;
    2) sleep 0.$((RANDOM % 10)) ;;
    0) sleep $((1 + RANDOM % 3)) ;;
  esac
  python3 "$here/wm-close.py" "$id" || { echo "FAIL round $round: the close request was not sent"; fail=1; }
  if ! ends_within "$app" 200; then
    ignored=$((ignored + 1))
    shown=$(xwininfo -id "$id" 2>/dev/null | awk '/Map State/{print $3}')
    echo "FAIL round $round: the program still ran 20 s after the first close request (window: ${shown:-gone})"
    python3 "$here/wm-close.py" "$id" 2>/dev/null
    if ends_within "$app" 100; then echo "  (a second request ended it)"; else kill -9 "$app"; fi
    fail=1
  fi
  wait "$app"; rc=$?
  if [ $rc -ne 0 ]; then
    crashed=$((crashed + 1))
    echo "FAIL round $round: the program ended with status $rc"; sed 's/^/  | /' "$root/program.log" | tail -20
    fail=1
  fi
  ini=$(ls "$XDG_CONFIG_HOME"/*/*.INI 2>/dev/null | head -1)
  missing=()
  if [ -z "$ini" ]; then
    missing=(the settings file)
  else
    [ $round -gt 1 ] && ! grep -qx "Serverdir=/runde-$round" "$ini" && missing+=("Serverdir=/runde-$round")
    for key in "${exit_keys[@]}"; do grep -q "^$key=" "$ini" || missing+=("$key"); done
    grep -q '^FTPMain=[-0-9]*^[-0-9]*^[-0-9]*^[-0-9]*^[13]^$' "$ini" || missing+=(FTPMain)
    # A temporary file left beside it would be a write cut short.
    [ "$(ls -A "$(dirname "$ini")" | grep -vc -e '\.INI$' -e '^lbHosts\.dat$')" = 0 ] || missing+=(a leftover temporary file)
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    incomplete=$((incomplete + 1))
    echo "FAIL round $round: after the exit the settings lack: ${missing[*]}"
    fail=1
  fi
done
echo "$rounds starts: $ignored first close requests ignored, $crashed bad exits, $incomplete incomplete settings files"
exit $fail

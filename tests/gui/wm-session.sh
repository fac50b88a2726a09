# Sourced by the window-manager tests: checks that the tools named in $@ are there
# (exit 77, skipped, when one is missing), then starts a virtual X server with openbox
# and a fresh home and configuration folder under $root, all removed at exit.
for tool in Xvfb openbox xdpyinfo "$@"; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done

root=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$root"; }
trap cleanup EXIT

n=$(( (RANDOM % 300) + 400 ))
while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
export DISPLAY=":$n"
Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 & pids+=($!)
sleep 1
export HOME=$root/home XDG_CONFIG_HOME=$root/config QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

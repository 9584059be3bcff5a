# Sourced by the window benchmarks: the current X display, or an Xvfb of its own when there is
# none (stopped when the script exits).
XVFB_PID=
if [[ -z ${DISPLAY:-} ]]; then
    for n in $(seq 90 99); do [[ -e /tmp/.X11-unix/X$n ]] || { DISPLAY_NUM=$n; break; }; done
    Xvfb ":$DISPLAY_NUM" -screen 0 1280x1400x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$DISPLAY_NUM"
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$DISPLAY_NUM ]] && break; sleep 0.1; done
fi
trap '[[ -n $XVFB_PID ]] && kill $XVFB_PID 2>/dev/null || true' EXIT

#!/bin/sh
# The session of the screen-reader test: a virtual X server (xvfb-run), a
# session bus (dbus-run-session, which starts the accessibility bus on
# demand), varnfenn with Qt's AT-SPI bridge on, and the AT-SPI client that
# presses Orvane's install. Waits until the installed app is there, then
# ends varnfenn; everything else ends with the session.
#
#   screen-reader-session.sh VARNFENN CLIENT LOG INSTALLED...
set -u
varnfenn=$1 client=$2 log=$3
shift 3
exec xvfb-run -a -s "-screen 0 1280x900x24 -nolisten tcp -noreset" dbus-run-session -- sh -c '
    varnfenn=$1 client=$2 log=$3
    shift 3
    /usr/bin/python3 "$(dirname "$client")/wait_for_display.py" >>"$log" 2>&1
    # On the X server whatever platform the caller chose (tests run offscreen).
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$varnfenn" >>"$log" 2>&1 &
    app=$!
    # The install runs on in the window; up to two minutes for it to land.
    i=0
    /usr/bin/python3 "$client" 60 >>"$log" 2>&1 || i=240
    while [ $i -lt 240 ]; do
        for bundle in "$@"; do
            [ -f "$bundle/Contents/Info.plist" ] && { echo "installed $bundle" >>"$log"; i=240; }
        done
        i=$((i + 1))
        [ $i -lt 240 ] && sleep 0.5
    done
    kill -TERM "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    echo "session ends" >>"$log"
' sh "$varnfenn" "$client" "$log" "$@"

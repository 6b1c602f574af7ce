"""Waits until the X server named by DISPLAY takes a client (ten seconds at
the most): xvfb-run reports its server ready, yet on a loaded machine the
first client can still be turned away, and the program under test would then
end before the screen reader could find anything. The session's server runs
with -noreset: without it, this probe's leaving (the last client) made the
server start over, and the program that came next could be refused.

    wait_for_display.py   exit status 0 once a client got in, 1 if none did
"""
import ctypes
import sys
import time

xcb = ctypes.CDLL("libxcb.so.1")
xcb.xcb_connect.restype = ctypes.c_void_p
xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]

deadline = time.monotonic() + 10
while True:
    connection = xcb.xcb_connect(None, None)
    refused = xcb.xcb_connection_has_error(connection)
    xcb.xcb_disconnect(connection)
    if not refused:
        sys.exit(0)
    if time.monotonic() > deadline:
        print("the virtual display takes no client", file=sys.stderr)
        sys.exit(1)
    time.sleep(0.1)

#!/bin/sh
# Runs the head-less demo in a new world of its own and checks what it did:
# Orvane offered, installed, then up to date; the snapshots of the window.
#
#   headless-demo.sh DEMO_SCRIPT BUILD_DIR WORK_DIR
set -u
demo=$1
build=$2
work=$3

fail() {
    echo "FAIL: $*"
    exit 1
}

mkdir -p "$work" || fail "cannot make $work"
world=$(mktemp -d "$work/world.XXXXXX") || fail "cannot make a world folder in $work"
trap 'rm -rf "$world"' EXIT

# Head-less whatever the machine running the tests has.
unset DISPLAY WAYLAND_DISPLAY
# A free port, never the one a demo of `make run` may be serving on.
sh "$demo" --build "$build" --world "$world" --port 0 >"$world.out" 2>&1
status=$?
cat "$world.out"
rm -f "$world.out"
[ $status -eq 0 ] || fail "the demo ended with status $status"

runs=$world/headless
for run in list check install check-again; do
    [ -s "$runs/$run.txt" ] || fail "no output of the $run run"
done
grep -q '^  Kestrum 1\.4 → update 2\.0$' "$runs/check.txt" || fail "the check run offers no Kestrum 2.0 over 1.4"
grep -q '^  Orvane not installed → update 2\.1$' "$runs/check.txt" || fail "the check run offers no Orvane 2.1"
grep -q '^  Lunavo ' "$runs/check.txt" || fail "the check run has no Lunavo line"
grep -q '^  Varn Fenn .* → update ' "$runs/check.txt" || fail "the check run offers no newer Varn Fenn"
grep -q '^installed Orvane 2\.1$' "$runs/install.txt" || fail "Orvane was not installed"
grep -q '^  Orvane 2\.1 → up to date$' "$runs/check-again.txt" || fail "the second check run does not say Orvane is up to date"
[ -d "$world/system/Applications/Orvane.app" ] || [ -d "$world/home/Applications/Orvane.app" ] \
    || fail "Orvane.app is in neither Applications folder of the demo"

# The window exists: every snapshot must be there, and be a picture.
for picture in window-before.png window-after.png phone-alerts.png; do
    [ -s "$world/$picture" ] || fail "no snapshot $picture"
    [ "$(head -c 8 "$world/$picture" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] \
        || fail "$picture is not a PNG"
done
echo "PASS"

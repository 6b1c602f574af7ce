# The README's two commands. Each installs what it needs first.
.PHONY: deps run test fuzz asan

deps:
	./scripts/install-deps

# The demo: a local maker's site and a demo home in .build/demo/, then the
# window (or, without a display, the head-less runs and snapshots).
run: deps
	cmake --preset local
	cmake --build --preset local
	./scripts/demo --build .build/local --world .build/demo

test: deps
	cmake --preset local
	cmake --build --preset local
	ctest --preset local
	cmake --preset release
	cmake --build --preset release
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

# Each fuzz target for FUZZ_SECONDS (60 by default); not part of `test`.
fuzz:
	./scripts/install-deps fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz
	./tests/fuzz/run

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer; also
# the last step of `test`.
asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

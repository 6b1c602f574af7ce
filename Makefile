# The README's two commands. Each installs what it needs first.
.PHONY: deps run test fuzz asan

deps:
	./scripts/install-deps

run: deps
	cmake --preset local
	cmake --build --preset local
	".build/local/Varn Fenn.app/Contents/MacOS/varnfenn" --list

test: deps
	cmake --preset local
	cmake --build --preset local
	ctest --preset local
	cmake --preset release
	cmake --build --preset release

# Each fuzz target for FUZZ_SECONDS (60 by default); not part of `test`.
fuzz:
	./scripts/install-deps fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz
	./tests/fuzz/run

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

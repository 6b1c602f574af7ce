# The README's two commands. Each installs what it needs first.
.PHONY: deps run test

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

# The two commands a fresh machine needs: `make demo` and `make test`.
.PHONY: setup build test test-host test-win32 demo clean

setup:
	@bash scripts/setup

build-host: setup
	cmake --preset host
	cmake --build --preset host

build-win32: setup
	cmake --preset win32
	cmake --build --preset win32

test-host: build-host
	ctest --preset host

test-win32: build-win32
	ctest --preset win32

# Host tests first (fast, sanitizers), then every Windows test under Wine.
test: setup
	@$(MAKE) --no-print-directory test-host test-win32

demo: build-win32
	bash scripts/demo

clean:
	rm -rf build

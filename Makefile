# The two commands a fresh machine needs: `make demo` and `make test`.
.PHONY: setup build test test-host test-win32 demo clean build-release release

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

# The shipped exe: build/release, for the product's cloud host unless VLT_CLOUD_HOST names
# another (`make release VLT_CLOUD_HOST=staging.example.com`); without it the cache is reset to
# the product's host, so a staging build never lingers.
build-release: setup
	cmake --preset release $(if $(VLT_CLOUD_HOST),-DVLT_CLOUD_HOST=$(VLT_CLOUD_HOST),-UVLT_CLOUD_HOST)
	cmake --build --preset release

# dist/VeltraDRMSetup.exe (signed when VLT_SIGN_CERT names a certificate; see scripts/release and
# README) and dist/SHA256SUMS.
release: build-release
	VLT_SIGN_CERT='$(VLT_SIGN_CERT)' VLT_SIGN_KEY='$(VLT_SIGN_KEY)' VLT_SIGN_PASS_FILE='$(VLT_SIGN_PASS_FILE)' \
	VLT_TIMESTAMP_URL='$(VLT_TIMESTAMP_URL)' bash scripts/release build/release/app/VeltraDRMSetup.exe dist

# Every Windows test runs once; only the window drags, which Wine's X11 driver can end with an X
# error (docs/testing.md), may run twice, and the run then ends with a line naming them. The
# as-shipped scenarios run the release tree's exe.
test-win32: build-win32 build-release
	bash scripts/test-win32

# Host tests first (fast, sanitizers), then every Windows test under Wine.
test: setup
	@$(MAKE) --no-print-directory test-host test-win32

# The native component server the demo runs against comes from the host build.
demo: build-win32
	cmake --preset host
	cmake --build --preset host --target vlt_component_server
	bash scripts/demo

# Every control of the skin toolkit in its options and states (tools/gallery): clicked through on
# the user's display, or toured on a private one with a screenshot of each page.
.PHONY: gallery
gallery: setup
	cmake --preset win32
	cmake --build --preset win32 --target gallery
	bash scripts/gallery

clean:
	rm -rf build dist

# Transport vs curl: a Release host tree without sanitizers; prints figures, not part of `make test`.
.PHONY: bench-transport
bench-transport: setup
	cmake --preset host -B build/bench -DVLT_SANITIZERS=OFF -DCMAKE_BUILD_TYPE=Release
	cmake --build build/bench --target transport_bench
	build/bench/bench/transport/transport_bench

# PNG decoder vs libpng (same images, same zlib), in the same Release tree; prints figures.
.PHONY: bench-png
bench-png: setup
	cmake --preset host -B build/bench -DVLT_SANITIZERS=OFF -DCMAKE_BUILD_TYPE=Release
	cmake --build build/bench --target png_bench
	build/bench/bench/png/png_bench

# Installer window start-to-visible against a bare Win32 window and against the floor (a bare
# window doing what the installer must before its first paint) under Wine (private Xvfb), and
# the shipped program's size; prints figures, not part of `make test`.
.PHONY: bench-window
bench-window: build-release
	cmake --preset win32
	cmake --build --preset win32 --target window_bench
	tests/wine/wine-run --root $(CURDIR)/build/win32/wine --display -- $(CURDIR)/build/win32/bench/window/window_bench.exe '..\release\app\VeltraDRMSetup.exe'
	@stat -c 'VeltraDRMSetup.exe as shipped (build/release): %s bytes' build/release/app/VeltraDRMSetup.exe

# Installation time of the shipped exe through the as-shipped scenario, with Wine's share measured
# in the same runs; prints figures, not part of `make test`. The component server stands in for
# the cloud: it comes from the Release tree, so that the sanitizers' cost in it is not counted as
# the installer's.
.PHONY: bench-install
bench-install: build-release
	cmake --preset host -B build/bench -DVLT_SANITIZERS=OFF -DCMAKE_BUILD_TYPE=Release
	cmake --build build/bench --target vlt_component_server
	cmake --preset win32
	cmake --build --preset win32 --target e2e_shipped demo_product uidriver
	bash bench/install/bench-install build/win32 build/release build/bench/tools/server/vlt_component_server

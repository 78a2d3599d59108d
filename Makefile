# Thin wrapper over CMake so that a new user needs nothing else.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Where `make install` puts bin/tuplets and share/man/man1/tuplets.1; DESTDIR, when set, goes
# before it (a staged install).
PREFIX ?= /usr/local

.PHONY: all configure program run test bench install uninstall format clean

all: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

configure:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

# The program alone, without tests and benchmarks.
program: configure
	cmake --build $(BUILD_DIR) --target tuplets -j $(JOBS)

run: program
	./$(BUILD_DIR)/tuplets

# Fails when there is no test to run: tests are only configured when their libraries are found.
test: all
	ctest --test-dir $(BUILD_DIR) --output-on-failure --no-tests=error -j $(JOBS)

bench: all
	@set -e; for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

install: program
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# Removes what the last `make install` put in place, as listed in $(BUILD_DIR)/install_manifest.txt;
# give the same DESTDIR as to the install.
uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(BUILD_DIR)/install_manifest.txt -P cmake/uninstall.cmake

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR)

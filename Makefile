# Thin wrapper over CMake so that a new user needs nothing else.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Where `make install` puts bin/tuplets and share/man/man1/tuplets.1; DESTDIR, when set, goes
# before it (a staged install).
PREFIX ?= /usr/local
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_CXX ?= clang++
FUZZ_SECONDS ?= 60
# Targets whose inputs are scripts, where the long ones matter most: tried up to 4 KB from the start.
FUZZ_LONG_INPUTS = editor_screen_fuzz
# The Windows build: cross-built with mingw-w64, for 64-bit Windows, or for 32-bit Windows with
# ARCH=i686 (`make windows32` for short). The 64-bit build is tested under Wine; the 32-bit one is
# checked without running it (windows-check), as this machine cannot run 32-bit programs.
WINDOWS_ARCH = $(if $(filter i686,$(ARCH)),i686,x86_64)
WINDOWS_DIR ?= $(if $(filter i686,$(WINDOWS_ARCH)),build-windows32,build-windows)
WINE ?= /usr/lib/wine/wine64

.PHONY: all configure program run test bench package install uninstall sanitize fuzz format clean \
  windows windows32 windows-check windows-test windows-package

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

# The tests on a build with AddressSanitizer and UndefinedBehaviorSanitizer, in a folder of its own;
# any report fails the run.
sanitize:
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUPLETS_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# Every fuzz/*_fuzz.cpp target, each for FUZZ_SECONDS, from its seeds in fuzz/corpus/<name>/. What
# it finds goes to $(FUZZ_DIR)/findings/, with the whole log of each run. Needs clang and libFuzzer; on Debian 12:
#   apt-get install clang libclang-rt-14-dev
fuzz:
	@echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' | \
	  $(FUZZ_CXX) -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null || \
	  { echo "make fuzz needs clang and libFuzzer: apt-get install clang libclang-rt-14-dev"; exit 1; }
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTUPLETS_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@set -e; for source in fuzz/*_fuzz.cpp; do \
	  name=$$(basename $$source .cpp); seeds=fuzz/corpus/$$name; \
	  mkdir -p $(FUZZ_DIR)/corpus/$$name $(FUZZ_DIR)/findings; \
	  log=$(FUZZ_DIR)/findings/$$name.log; \
	  echo "== $$name for $(FUZZ_SECONDS) s"; \
	  case " $(FUZZ_LONG_INPUTS) " in *" $$name "*) length="-max_len=4096 -len_control=0";; *) length=;; esac; \
	  $(FUZZ_DIR)/fuzz/$$name -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$length \
	    -artifact_prefix=$(FUZZ_DIR)/findings/$$name- $(FUZZ_DIR)/corpus/$$name \
	    $$(test -d $$seeds && echo $$seeds) > $$log 2>&1 || { cat $$log; exit 1; }; \
	  grep -E '^(Done|stat::(number_of_executed_units|new_units_added|peak_rss))' $$log; \
	done

bench: all
	@set -e; for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

# tuplets_<version>_<architecture>.deb in $(BUILD_DIR): the program, its manual page, copyright and
# changelog under /usr; needs dpkg-dev for the dependencies (dpkg-shlibdeps).
package: program
	cd $(BUILD_DIR) && cpack -G DEB

# Installs with CMake's install rules, then writes $(BUILD_DIR)/installed.sha256: every file where
# it went, DESTDIR included, with its checksum, for `make uninstall`.
install: program
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"
	DESTDIR="$(DESTDIR)" cmake -DINSTALLED=$(BUILD_DIR)/install_manifest.txt \
	  -DMANIFEST=$(BUILD_DIR)/installed.sha256 -P cmake/install_manifest.cmake

# Removes what the last `make install` put in place, as $(BUILD_DIR)/installed.sha256 names it,
# whatever DESTDIR is given; a file changed since is left and named.
uninstall:
	cmake -DMANIFEST=$(BUILD_DIR)/installed.sha256 -P cmake/uninstall.cmake
	rm -f $(BUILD_DIR)/install_manifest.txt

# $(WINDOWS_DIR)/tuplets.exe for 64-bit Windows, or 32-bit with ARCH=i686. Needs
# g++-mingw-w64-x86-64 (or g++-mingw-w64-i686).
windows:
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/windows-$(WINDOWS_ARCH).cmake \
	  -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_DIR) --target tuplets -j $(JOBS)

windows32:
	$(MAKE) windows ARCH=i686

# The program built, then checked without running it: a console program for its processor that
# imports only the DLLs of Windows itself. Needs file.
windows-check: windows
	bash tests/windows/check_program.sh $(WINDOWS_DIR)/tuplets.exe $(WINDOWS_ARCH)

# $(WINDOWS_DIR)/tuplets-<version>-win64.zip (win32 with ARCH=i686): tuplets.exe, README.txt and
# LICENSE.txt (CRLF), the same bytes whenever one commit is built.
windows-package: windows
	cmake --build $(WINDOWS_DIR) --target windows_package

# The Windows build's tests under Wine: the program and its zip checked; the unit tests,
# cross-built; the known runs on pipes, byte for byte against the POSIX build; the screen tests in
# Wine's console, in tmux. Needs g++-mingw-w64-x86-64, googletest, wine64, tmux and file, and the
# POSIX test libraries.
windows-test:
	@test $(WINDOWS_ARCH) = x86_64 || \
	  { echo "make windows-test runs the 64-bit build: this machine cannot run 32-bit programs"; exit 1; }
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTUPLETS_WINDOWS_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_DIR) --target windows_tests windows_package -j $(JOBS)
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) --target compare_runs -j $(JOBS)
	bash tests/windows/run_tests.sh $(WINE) $(WINDOWS_DIR) $(BUILD_DIR)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(WINDOWS_DIR)

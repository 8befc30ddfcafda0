# Two entry points, both self-contained on a Debian 12 machine:
#   make run   - install what is missing, build the program alone, start it
#   make test  - install what is missing, build, run every test through CTest
# and two more that CI runs after make test:
#   make check-sanitizers - every test under AddressSanitizer and
#                           UndefinedBehaviorSanitizer (build-asan), the
#                           threaded ones under ThreadSanitizer (build-tsan)
#   make fuzz  - the libFuzzer targets, built with clang (build-fuzz), briefly
# and the Debian package:
#   make package       - build/zentabi_<version>_<arch>.deb (CPack), as any user
#   make check-package - as root: lintian on it, install it, the end-to-end
#                        test against the installed program, purge it
# and the power cuts on a real kernel, which CI runs in its short form:
#   make check-power-cut        - as root: a guest (qemu) records runs through
#                                 dm-log-writes and undoes every crash point
#                                 of one file system; FULL=1 for ext4, xfs
#                                 and btrfs and every crash point
# and make format, which rewrites the C++ files as .clang-format says (a test
# of make test checks that they are).
# On a fresh machine, which has no make yet, ./make run and ./make test (the
# script beside this file) install make with the rest, then come here.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench bench-full clean check-sanitizers fuzz package check-package \
	check-power-cut format

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS); \
	fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program alone: the tests are not built to start it.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target Zentabi
	./$(BUILD)/Zentabi

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target zentabi_bench
	./$(BUILD)/bench/zentabi_bench

# The same with the main window's rows at 1,000,000 files too (much longer).
bench-full: configure
	cmake --build $(BUILD) -j $(JOBS) --target zentabi_bench
	ZENTABI_BENCH_FULL=1 ./$(BUILD)/bench/zentabi_bench

check-sanitizers: deps
	@if [ ! -f build-asan/build.ninja ]; then \
	  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZENTABI_SANITIZE=ON $(CMAKE_FLAGS); \
	fi
	cmake --build build-asan -j $(JOBS)
	cd build-asan && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS)
	@if [ ! -f build-tsan/build.ninja ]; then \
	  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZENTABI_TSAN=ON $(CMAKE_FLAGS); \
	fi
	cmake --build build-tsan -j $(JOBS) --target thread_tests
	cd build-tsan && ctest --output-on-failure -j $(JOBS) -L 'engine|cli|threads'

fuzz: deps
	@if [ ! -f build-fuzz/build.ninja ]; then \
	  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DZENTABI_FUZZ=ON $(CMAKE_FLAGS); \
	fi
	cmake --build build-fuzz -j $(JOBS) --target index_folder_fuzzer journal_reader_fuzzer
	cd build-fuzz && ctest --output-on-failure -L fuzz

package: configure
	cmake --build $(BUILD) -j $(JOBS) --target package

check-package: package
	tests/install/check_package.sh $(BUILD)

check-power-cut: configure
	cmake --build $(BUILD) -j $(JOBS) --target Zentabi replay-log
	tests/powercut/check_power_cut.sh $(BUILD) $(if $(FULL),full,short)

# Rewrites every C++ file git knows as .clang-format says; make test checks it.
format: deps
	git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format -i

clean:
	rm -rf $(BUILD)

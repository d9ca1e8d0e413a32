# make run:  install what is missing, build the two programs, start the notifier.
# make test: install what is missing, check the formatting, build everything, run every test.
# make screenshots: pictures of every window of the notifier, in build/screenshots/.
# make bench: install what the benchmarks need too, build, print every benchmark's figures.
# make tidy: clang-tidy over our sources with a clang build (slow, so not part of make test).
BUILD_DIR ?= build
SANITIZE_BUILD_DIR ?= build-sanitize
CLANG_BUILD_DIR ?= build-clang
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps bench-deps configure build programs run test format-check test-sanitize tidy bench screenshots clean

all: build

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The notifier and the update launcher only, none of the tests.
programs: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target notifications-corvanelle majoreur

# Quiet: a user sees the build's progress and errors, then the notifier.
run: deps
	@CMAKE_FLAGS="$(CMAKE_FLAGS)" scripts/build-quietly $(BUILD_DIR) $(JOBS) notifications-corvanelle majoreur
	@exec $(BUILD_DIR)/app/notifications-corvanelle

test: format-check build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Fails on a C++ file that clang-format would change (scripts/check-format --fix formats them).
format-check: deps
	scripts/check-format

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD_DIR) -DCMAKE_BUILD_TYPE=Debug -DCORVANELLE_SANITIZE=ON -DCORVANELLE_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	cd $(SANITIZE_BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The checks of .clang-tidy over our own sources; the clang build gives the compile commands.
tidy: deps
	@command -v clang++ >/dev/null && command -v run-clang-tidy >/dev/null || \
	  { echo "make tidy needs clang and clang-tidy: apt-get install clang clang-tidy"; exit 1; }
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(CLANG_BUILD_DIR) -j $(JOBS)
	run-clang-tidy -p $(CLANG_BUILD_DIR) -j $(JOBS) -quiet '^$(CURDIR)/(app|engine|platform|launcher|tests|bench)/'

# Benchmarks print figures (about ten minutes; BENCH_LARGE=1 adds 1,000 feeds against newsboat).
bench-deps:
	scripts/install-bench-deps

bench: bench-deps build
	BENCH_LARGE=$(BENCH_LARGE) scripts/run-bench $(BUILD_DIR)

# make screenshots: pictures of the notifier's windows in $(BUILD_DIR)/screenshots/ (see scripts/screenshots).
screenshots: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target screenshot_tour
	BUILD_DIR=$(BUILD_DIR) scripts/screenshots $(BUILD_DIR)/screenshots

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_BUILD_DIR) $(CLANG_BUILD_DIR)

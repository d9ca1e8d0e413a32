# make run:  install what is missing, build the two programs, start the notifier.
# make test: install what is missing, build everything, run every test.
# make screenshots: pictures of every window of the notifier, in build/screenshots/.
# make bench: install what the benchmarks need too, build, print every benchmark's figures.
BUILD_DIR ?= build
SANITIZE_BUILD_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps bench-deps configure build programs run test test-sanitize bench clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The notifier and the update launcher only, none of the tests.
programs: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target notifications-corvanelle majoreur

run: programs
	@if [ -x $(BUILD_DIR)/app/notifications-corvanelle ]; then \
	  exec $(BUILD_DIR)/app/notifications-corvanelle; \
	else \
	  echo "The notifier is not built yet: only the engine and its tests exist so far."; \
	fi

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD_DIR) -DCMAKE_BUILD_TYPE=Debug -DCORVANELLE_SANITIZE=ON -DCORVANELLE_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	cd $(SANITIZE_BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Benchmarks print figures (about ten minutes; BENCH_LARGE=1 adds 1,000 feeds against newsboat).
bench-deps:
	scripts/install-bench-deps

bench: bench-deps build
	BENCH_LARGE=$(BENCH_LARGE) scripts/run-bench $(BUILD_DIR)

# make screenshots: pictures of the notifier's windows in $(BUILD_DIR)/screenshots/ (see scripts/screenshots).
.PHONY: screenshots
screenshots: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target screenshot_tour
	BUILD_DIR=$(BUILD_DIR) scripts/screenshots $(BUILD_DIR)/screenshots

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_BUILD_DIR)

# make run:  install what is missing, build, start the notifier.
# make test: install what is missing, build, run every test.
# make bench: install what the benchmarks need too, build, print every benchmark's figures.
BUILD_DIR ?= build
SANITIZE_BUILD_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps bench-deps configure build run test test-sanitize bench clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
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

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_BUILD_DIR)

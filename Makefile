# make run:  install what is missing, build, start the notifier.
# make test: install what is missing, check the formatting, build, run every test.
# make tidy: clang-tidy over our sources with a clang build (slow, so not part of make test).
BUILD_DIR ?= build
SANITIZE_BUILD_DIR ?= build-sanitize
CLANG_BUILD_DIR ?= build-clang
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test format-check test-sanitize tidy bench clean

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

bench: build
	@for program in $(BUILD_DIR)/bench/*_bench; do [ -x "$$program" ] && "$$program"; done; true

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_BUILD_DIR) $(CLANG_BUILD_DIR)

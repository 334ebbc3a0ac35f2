# make run   installs what is missing, builds and starts the player
# make test  installs what is missing, builds and runs every test
# make bench builds and runs the benchmarks in bench/
# make fuzz  builds the fuzz targets with clang and runs each for FUZZ_SECONDS
# make package builds a .deb of what make install installs and checks it with lintian
BUILD ?= build
WERROR ?= OFF
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUNVARO_WERROR=$(WERROR)

.PHONY: all deps configure build run test bench fuzz install package clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/app/tunvaro

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD)-bench $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DTUNVARO_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; \
	  echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b || exit 1; done

fuzz:
	@FUZZ=1 scripts/install-deps.sh
	cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTUNVARO_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
	@for f in $(BUILD)-fuzz/fuzz/fuzz_*; do [ -f "$$f" ] && [ -x "$$f" ] || continue; \
	  echo "== $$f"; $$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 || exit 1; done

install: build
	cmake --install $(BUILD)

package: build
	rm -f $(BUILD)/tunvaro_*.deb
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error $(BUILD)/tunvaro_*.deb

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz

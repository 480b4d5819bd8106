# Wraps CMake: `make` builds release binaries into build/bin/, `make test` runs every
# test in a release build and again under AddressSanitizer and UBSan.
BUILD ?= build
ASAN  ?= build-asan
PREFIX ?= /usr/local
JOBS  ?= $(shell nproc)
PACKAGES = cmake g++ make pkg-config libncurses-dev libvterm-dev googletest libgtest-dev \
           libbenchmark-dev hyperfine

.PHONY: all deps test run install bench clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -z "$$missing" ]; then echo "all build and test packages are installed"; \
	elif [ "$$(id -u)" = 0 ]; then \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	else echo "missing packages; as root run:"; echo "  apt-get install -y $$missing"; exit 1; fi

test: deps all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_BENCH=OFF
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

run: all
	cd samples && ../$(BUILD)/bin/VORNSPAN LETTERS.TXT

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

bench: all
	bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN)

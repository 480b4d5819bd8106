# Wraps CMake: `make` builds release binaries into build/bin/, `make run` starts VORNSPAN
# on the sample, `make test` runs every test in a release build and again under
# AddressSanitizer and UBSan. Each target installs only the packages it needs.
BUILD ?= build
ASAN  ?= build-asan
PREFIX ?= /usr/local
JOBS  ?= $(shell nproc)

# What the programs need; the tests and the benchmarks add their own.
RUN_PACKAGES   = cmake g++ make pkg-config libncurses-dev
TEST_PACKAGES  = $(RUN_PACKAGES) libvterm-dev googletest libgtest-dev
BENCH_PACKAGES = $(RUN_PACKAGES) libbenchmark-dev hyperfine

.PHONY: all deps deps-run deps-test deps-bench test run install bench clean

# Installs the packages named in PACKAGES that are missing: as root with apt-get,
# otherwise it prints the apt-get line and fails.
define install_missing
	@missing=$$(for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -z "$$missing" ]; then :; \
	elif [ "$$(id -u)" = 0 ]; then \
	  echo "installing:" $$missing; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	else echo "missing packages; as root run:"; echo "  apt-get install -y" $$missing; exit 1; fi
endef

all: deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS)

deps: deps-test deps-bench
	@echo "all build, test and benchmark packages are installed"
deps-run:
	$(call install_missing,$(RUN_PACKAGES))
deps-test:
	$(call install_missing,$(TEST_PACKAGES))
deps-bench:
	$(call install_missing,$(BENCH_PACKAGES))

test: deps-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=ON -DVORN_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_TESTS=ON -DVORN_BENCH=OFF
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

run: all
	cd samples && ../$(BUILD)/bin/VORNSPAN LETTERS.TXT

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

bench: deps-bench
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN)

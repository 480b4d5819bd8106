# Wraps CMake: `make` builds release binaries into build/bin/, `make run` starts VORNSPAN
# on the sample, `make test` runs every test in a release build (the Debian package's
# test among them) and again under AddressSanitizer and UBSan, `make install` installs
# the programs, their links, man pages and platform notes under PREFIX, `make package`
# makes the Debian package build/vorn_VERSION_ARCH.deb, `make bench` runs every
# benchmark and prints one table, `make fuzz` builds the libFuzzer targets with clang
# and runs each for FUZZ_SECONDS, `make stress` and `make soak` run the long
# reliability tests. Each target installs only the packages it needs.
BUILD ?= build
ASAN  ?= build-asan
FUZZ  ?= build-fuzz
# clang 15 or later: the kit's std::source_location needs it with libstdc++.
FUZZ_CLANG ?= 16
FUZZ_CXX ?= clang++-$(FUZZ_CLANG)
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = translate_fuzz keys_fuzz editor_fuzz integer_fuzz names_fuzz span_fuzz \
               crop_fuzz seg_fuzz leaf_fuzz type_fuzz
PREFIX ?= /usr/local
JOBS  ?= $(shell nproc)

# What the programs need (vornrender draws with cairo in DejaVu Sans Mono, found
# through fontconfig); the tests, the package and the benchmarks add their own.
# The package: dpkg-shlibdeps (dpkg-dev) finds its dependencies, CPack looks at the
# files with file; its test renders the man pages with man (man-db). poppler's
# pdftotext and pdfinfo read the PDFs back; enscript and ghostscript's ps2pdf are
# what vornrender is measured against.
RUN_PACKAGES     = cmake g++ make pkg-config libncurses-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core
PACKAGE_PACKAGES = $(RUN_PACKAGES) dpkg-dev file
TEST_PACKAGES    = $(PACKAGE_PACKAGES) libvterm-dev googletest libgtest-dev man-db poppler-utils enscript ghostscript
BENCH_PACKAGES   = $(RUN_PACKAGES) libbenchmark-dev hyperfine time poppler-utils enscript ghostscript

.PHONY: all deps deps-run deps-test deps-bench deps-package test stress soak fuzz fuzz-deps run \
        install package bench clean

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

deps: deps-test deps-bench fuzz-deps
	@echo "all build, test, benchmark and fuzzing packages are installed"
deps-run:
	$(call install_missing,$(RUN_PACKAGES))
deps-test:
	$(call install_missing,$(TEST_PACKAGES))
deps-bench:
	$(call install_missing,$(BENCH_PACKAGES))
deps-package:
	$(call install_missing,$(PACKAGE_PACKAGES))

test: deps-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=ON -DVORN_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_TESTS=ON -DVORN_BENCH=OFF
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

# Huge inputs at full size through the release binaries (a sparse file beyond 4 GiB,
# a 1 GiB line, 1 GiB of NULs, 100,000 page markers), with the fault tests: about ten
# minutes on two cores. `make test` runs the same checks on files of a few megabytes.
stress: deps-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=ON -DVORN_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS)
	VORN_STRESS=1 $(BUILD)/bin/conkit_tests --gtest_filter='HugeInputs.*:Faults.*:FaultSignals.*'

# SOAK_PASSES passes of random answers through the six programs, in-process and as the
# real binaries, in the release build, then again under AddressSanitizer, whose
# LeakSanitizer checks at the end: about a minute.
SOAK_PASSES ?= 10000
soak: deps-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=ON -DVORN_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS)
	VORN_SOAK_PASSES=$(SOAK_PASSES) $(BUILD)/bin/conkit_tests --gtest_filter='Soak.*'
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_TESTS=ON -DVORN_BENCH=OFF
	cmake --build $(ASAN) -j $(JOBS)
	VORN_SOAK_PASSES=$(SOAK_PASSES) $(ASAN)/bin/conkit_tests --gtest_filter='Soak.*'

fuzz-deps:
	@probe=$$(mktemp -d); \
	echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' > $$probe/p.cpp; \
	for step in compiler runtime; do \
	  if ! command -v $(FUZZ_CXX) >/dev/null 2>&1; then pkgs=clang-$(FUZZ_CLANG); \
	  elif ! $(FUZZ_CXX) -fsanitize=fuzzer $$probe/p.cpp -o $$probe/p 2>/dev/null; then \
	    pkgs=libclang-rt-$$($(FUZZ_CXX) -dumpversion | cut -d. -f1)-dev; \
	  else break; fi; \
	  if [ "$$(id -u)" = 0 ]; then \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$pkgs; \
	  else echo "clang with libFuzzer is missing; as root run:"; echo "  apt-get install -y $$pkgs"; \
	    rm -rf $$probe; exit 1; fi; \
	done; rm -rf $$probe

# Each target runs from its own corpus in $(FUZZ)/corpus, where new inputs go, and
# the seeds kept in fuzz/corpus, which it only reads (absolute paths: a target may
# change its working directory); a failing input (a crash, a sanitizer report, a run
# of one input beyond 20 s) is written to $(FUZZ)/ and stops the run.
fuzz: deps-run fuzz-deps
	cmake -S fuzz -B $(FUZZ) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX)
	cmake --build $(FUZZ) -j $(JOBS)
	@out=$(abspath $(FUZZ)); for t in $(FUZZ_TARGETS); do \
	  mkdir -p $$out/corpus/$$t; echo "== $$t, $(FUZZ_SECONDS) s (log: $$out/$$t.log)"; \
	  if $$out/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=20 -artifact_prefix=$$out/$$t- \
	       $$out/corpus/$$t $(CURDIR)/fuzz/corpus/$$t > $$out/$$t.log 2>&1; then grep '^Done' $$out/$$t.log; \
	  else tail -40 $$out/$$t.log; echo "$$t found a failing input"; exit 1; fi; \
	done

run: all
	cd samples && ../$(BUILD)/bin/VORNSPAN LETTERS.TXT

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package of a release build, installing into /usr; dependencies from
# dpkg-shlibdeps. tests/package_test.sh (part of `make test`) tries it as a user would.
package: deps-package
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cpack

bench: deps-bench
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	bench/all.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ)

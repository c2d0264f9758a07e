# The two entry points: `make run` builds and starts Stormquill, `make test` builds and runs every test.
# Both install what is missing first (scripts/install-deps.sh is quiet when nothing is).

BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# ccache keys on paths relative to the checkout, so a fresh clone reuses earlier compilations.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

.PHONY: deps configure build run test bench fuzz-build sanitize clean

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/Stormquill

# Window and OpenGL tests need a display: the whole suite runs under a private Xvfb server.
# -noreset: by default Xvfb resets whenever its last client leaves, and a test that connects
# during that reset is refused ("could not connect to display").
XVFB := xvfb-run -a -s "-screen 0 1920x1080x24 -noreset"
test: build
	cd $(BUILD) && $(XVFB) ctest --output-on-failure -j $(JOBS) --timeout 300

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSQ_BUILD_BENCH=ON -DSQ_BUILD_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)

# The libFuzzer targets built (not run) with clang in a folder of their own, so that a change
# that breaks them shows at once; only the targets and what they link are built.
fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DSQ_BUILD_FUZZ=ON -DSQ_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets

# The suite under AddressSanitizer and UndefinedBehaviorSanitizer with leak detection (only
# fontconfig's own leaks suppressed), then the threaded tests under ThreadSanitizer, each in a
# build folder of its own.
SANITIZER_TESTS ?= .
# The suites whose code runs on more than one thread: downloads and their hand-overs, placefile
# loads and the parses begun at start-up, the labeler, imagery tiles, uploads, and the windows and
# jobs that drive them.
THREADED_TESTS ?= DownloadTest|MainThreadCallTest|HttpClientTest|RedirectTest|PlacefileLoadTest|PlacefilePreparseTest|MainWindowPlacefiles|LabelerTest|Tile|ProductAssemblyTest|ImageProductsTest|TropicalProductsTest|AnimationLoopsTest|SevereProductsTest|WarningProductsTest|ObservationProductsTest|UploadTest|VideoJobTest|ProductsPanelTest|BuoyExplorerTest|ImageJobTest|StartupTest|StatusJobTest|LocalWeatherTest|OfficeMessagesTest|MainWindowStatusTest|MapClicksTest|FindBoxTest|ProductCatalogueTest|ModelJobTest|CommandLineTest|OutputFile|fuzz_replay
sanitize: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DSQ_SANITIZE=address,undefined $(CMAKE_FLAGS)
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  $(XVFB) ctest --output-on-failure -j $(JOBS) --timeout 900 -R '$(SANITIZER_TESTS)'
	cmake -S . -B $(BUILD)-tsan -G Ninja -DSQ_SANITIZE=thread $(CMAKE_FLAGS)
	cmake --build $(BUILD)-tsan -j $(JOBS)
	cd $(BUILD)-tsan && TSAN_OPTIONS=halt_on_error=1:die_after_fork=0:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/sanitizer/tsan.supp \
	  $(XVFB) ctest --output-on-failure -j $(JOBS) --timeout 900 -R '$(THREADED_TESTS)'

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-asan $(BUILD)-tsan

# make run   installs what is missing, builds, and starts the program
# make test  installs what is missing, builds, and runs every test
# make package  builds the Debian package norvex_<version>_<arch>.deb here
BUILD ?= build
BENCH_BUILD ?= build-release
# The shared store's benchmark runs on a throwaway server of its own, listening only here.
PG_BENCH_DIR ?= /tmp/nvpg-bench
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test package bench format clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/norvex

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The package is made in the build folder and copied here, ready for "apt install ./norvex_….deb".
package: build
	@rm -rf $(BUILD)/package
	cd $(BUILD) && cpack -B package
	cp $(BUILD)/package/norvex_*.deb .

# Benchmarks on generated stores (kept in $(BENCH_BUILD)/bench-data between runs).
# The member panel runs first: it makes again any cached store of an older schema.
bench: deps
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DNORVEX_BUILD_TESTS=OFF > /dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target bench_lookup bench_member_panel bench_posting bench_goods_stats bench_member_list bench_reports bench_import bench_shared_store
	$(BENCH_BUILD)/bench/bench_member_panel
	$(BENCH_BUILD)/bench/bench_lookup
	$(BENCH_BUILD)/bench/bench_posting
	$(BENCH_BUILD)/bench/bench_goods_stats
	$(BENCH_BUILD)/bench/bench_member_list
	$(BENCH_BUILD)/bench/bench_reports
	$(BENCH_BUILD)/bench/bench_import
	@scripts/pg-cluster start $(PG_BENCH_DIR) 54339
	NORVEX_BENCH_STORE_URL='postgresql:///norvex?host=$(PG_BENCH_DIR)&port=54339&user=norvex' \
		$(BENCH_BUILD)/bench/bench_shared_store; \
		status=$$?; scripts/pg-cluster stop $(PG_BENCH_DIR); exit $$status

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(BENCH_BUILD)

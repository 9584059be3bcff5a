# The README's commands. Every target first makes sure the Debian packages are present.
JOBS ?= $(shell nproc)
CMAKE_COMMON := -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: setup build run test bench package format format-check clean

setup:
	@./scripts/setup.sh

build/release/build.ninja: | setup
	cmake -S . -B build/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release

build/test/build.ninja: | setup
	cmake -S . -B build/test $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DEGGIDLE_SANITIZE=ON

build: setup build/release/build.ninja
	cmake --build build/release -j $(JOBS)

run: build
	./build/release/bin/eggidle $(ARGS)

test: setup build/test/build.ninja
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS) --timeout 600

# The Debian package of the optimised tree: build/release/eggidle_<version>_<arch>.deb.
package: build
	cd build/release && cpack -G DEB

bench: build
	./build/release/bin/eggidle-bench $(ARGS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails (and names each file and line) when a tracked source is not formatted as .clang-format says.
format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build

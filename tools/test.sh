#!/usr/bin/env bash
# The one command that runs every test from a fresh clone: it gets the
# machine ready for the tests, then configures with the tests on, builds and
# runs them all.
#
#   tools/test.sh [BUILD_DIR]        (default build)
#
# The Debian packages the tests need are listed, one a line, in
# tests/packages.txt, tests/emulators/packages.txt and web/test/packages.txt
# (how each file treats recommends is said at its top). Run as root, the
# script installs whatever is missing with apt-get (fetching the package
# lists first only then), and the browser tests' node modules with
# `npm ci --prefix web` when they are missing or older than
# web/package-lock.json. Run as anyone else, it stops when something is
# missing and names the one command that installs it.
#
# SUDBINKA_TEST_READY_ONLY=1 stops after the set-up, for scripts that build
# in a way of their own (.ci/run). CTEST_PARALLEL_LEVEL sets how many tests
# run at once (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}

# The packages a list names and that are not installed. A line is a package
# name, then optionally the name of a program that stands in for it: nodejs
# and npm from another source than Debian's are as good as Debian's.
missing_from() {
    local name program
    while read -r name program _; do
        [ -n "$name" ] || continue
        if [ -n "$program" ] && command -v "$program" >/dev/null 2>&1; then
            continue
        fi
        dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' ||
            echo "$name"
    done < <(sed -e 's/#.*//' "$1")
}

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "tools/test.sh: the tests' set-up installs Debian packages and needs dpkg and apt-get;" >&2
    echo "install what tests/packages.txt, tests/emulators/packages.txt and" >&2
    echo "web/test/packages.txt name by hand, then run:" >&2
    echo "    cmake -S . -B $build -G Ninja -DBUILD_TESTING=ON && cmake --build $build &&" \
        "ctest --test-dir $build" >&2
    exit 1
fi

mapfile -t with_recommends < <(missing_from tests/packages.txt)
mapfile -t without_recommends < <({ missing_from tests/emulators/packages.txt
    missing_from web/test/packages.txt; } |
    grep -vxF -f <(printf '%s\n' "${with_recommends[@]}" ''))

if [ ${#with_recommends[@]} -gt 0 ] || [ ${#without_recommends[@]} -gt 0 ]; then
    if [ "$(id -u)" != 0 ]; then
        echo "tools/test.sh: the tests need packages that are not installed; install them as root with" >&2
        command=""
        if [ ${#with_recommends[@]} -gt 0 ]; then
            command="apt-get install -y ${with_recommends[*]}"
        fi
        if [ ${#without_recommends[@]} -gt 0 ]; then
            [ -z "$command" ] || command="$command && "
            command="${command}apt-get install -y --no-install-recommends ${without_recommends[*]}"
        fi
        echo "    $command" >&2
        echo "(or run tools/test.sh as root, which installs them), then run tools/test.sh again." >&2
        exit 1
    fi
    apt_get=(env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=900)
    "${apt_get[@]}" update
    if [ ${#with_recommends[@]} -gt 0 ]; then
        echo "tools/test.sh: installing ${with_recommends[*]}"
        "${apt_get[@]}" install -y "${with_recommends[@]}"
    fi
    if [ ${#without_recommends[@]} -gt 0 ]; then
        echo "tools/test.sh: installing ${without_recommends[*]}"
        "${apt_get[@]}" install -y --no-install-recommends "${without_recommends[@]}"
    fi
fi

# The browser tests' node modules, exactly as package-lock.json pins them.
# npm keeps its own copy of the lock in node_modules; when that is older
# than the project's, the modules are installed again.
if [ ! -f web/node_modules/.package-lock.json ] ||
    [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    if [ ! -w web ]; then
        echo "tools/test.sh: the browser tests' node modules need installing, and web/ is not" \
            "writable here; run: npm ci --prefix web" >&2
        exit 1
    fi
    echo "tools/test.sh: installing the browser tests' node modules: npm ci --prefix web"
    # A home of its own keeps npm's cache out of a home that may not be writable.
    npm_home=${HOME:-}
    if [ -z "$npm_home" ] || [ ! -w "$npm_home" ]; then
        npm_home=$(mktemp -d)
        trap 'rm -rf "$npm_home"' EXIT
    fi
    HOME=$npm_home npm ci --prefix web --no-audit --no-fund --update-notifier=false
fi

if [ "${SUDBINKA_TEST_READY_ONLY:-}" = 1 ]; then
    exit 0
fi

cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-4}"

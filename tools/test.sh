#!/usr/bin/env bash
# The one command that runs every test from a fresh clone: it gets the
# machine ready for the tests, then configures with the tests on, builds and
# runs them all.
#
#   tools/test.sh [BUILD_DIR]        (default build)
#
# The Debian packages the tests need are listed, one a line, in
# tests/packages.txt, tests/emulators/packages.txt, web/test/packages.txt and
# tests/screen_reader/packages.txt
# (how each file treats recommends is said at its top). Run as root, the
# script installs whatever is missing with apt-get (fetching the package
# lists first only then). Then, as anyone, it installs the browser tests'
# node modules with `npm ci --prefix web` when they are missing or older
# than web/package-lock.json, and a Node.js 20 for them where the system's is
# older (tools/node). Run as anyone but root, it stops when a package is
# missing and names the one command that installs it.
#
# SUDBINKA_TEST_READY_ONLY=1 stops after the set-up, for a developer who
# builds another way. CTEST_PARALLEL_LEVEL sets how many tests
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
    echo "install what tests/packages.txt, tests/emulators/packages.txt," >&2
    echo "web/test/packages.txt and tests/screen_reader/packages.txt name by hand, then run:" >&2
    echo "    cmake -S . -B $build -G Ninja -DBUILD_TESTING=ON && cmake --build $build &&" \
        "ctest --test-dir $build" >&2
    exit 1
fi

mapfile -t with_recommends < <(missing_from tests/packages.txt)
# A package two lists name is installed once, in the first list's way.
mapfile -t without_recommends < <({ missing_from tests/emulators/packages.txt
    missing_from web/test/packages.txt; missing_from tests/screen_reader/packages.txt; } |
    grep -vxF -f <(printf '%s\n' "${with_recommends[@]}" '') | awk '!seen[$0]++')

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

# `npm ci` into DIR, as DIR/package-lock.json pins it, when DIR/node_modules
# is missing or older than the lock (npm keeps its own copy of the lock in
# node_modules).
npm_home=""
npm_ci() {
    local dir=$1 why=$2
    if [ -f "$dir/node_modules/.package-lock.json" ] &&
        [ ! "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
        return
    fi
    if [ ! -w "$dir" ]; then
        echo "tools/test.sh: $why need installing, and $dir is not writable here;" \
            "run: npm ci --prefix $dir" >&2
        exit 1
    fi
    echo "tools/test.sh: installing $why: npm ci --prefix $dir"
    # A home of its own keeps npm's cache out of a home that may not be writable.
    if [ -z "$npm_home" ]; then
        npm_home=${HOME:-}
        if [ -z "$npm_home" ] || [ ! -w "$npm_home" ]; then
            npm_home=$(mktemp -d)
            trap 'rm -rf "$npm_home"' EXIT
        fi
    fi
    HOME=$npm_home npm ci --prefix "$dir" --no-audit --no-fund --update-notifier=false
}

# The browser tests' node modules need Node.js 20 (web/package.json's
# engines; selenium-webdriver's), and Debian 12 has 18. Where the system's is older, a Node.js 20
# from the npm registry, pinned in tools/node/package-lock.json, goes into
# tools/node/node_modules and first on PATH for the tests; nothing outside
# the clone changes.
node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if [ "$node_major" -lt 20 ]; then
    npm_ci tools/node "Node.js 20 for the browser tests (the system's is $node_major)"
    # The package for this machine's processor; npm links no program
    # named node into node_modules/.bin.
    node_bin=$(echo "$PWD"/tools/node/node_modules/node-linux-*/bin)
    if [ ! -x "$node_bin/node" ]; then
        echo "tools/test.sh: npm installed no Node.js 20 for this machine into tools/node" >&2
        exit 1
    fi
    export PATH="$node_bin:$PATH"
fi
npm_ci web "the browser tests' node modules"

if [ "${SUDBINKA_TEST_READY_ONLY:-}" = 1 ]; then
    exit 0
fi

cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-4}"

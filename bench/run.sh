#!/usr/bin/env bash
# Sudbinka's benchmark in one command. Builds the program and the
# microbenchmarks (in build-bench/ unless --build names another build
# directory), drives the real program in an 80x25 pseudo-terminal through a
# fixed session and prints the table of its figures against their goals,
# then serves it over ssh to a hundred players at once (bench/ssh.sh, where
# Debian's OpenSSH server and client are installed) and runs the
# microbenchmarks of the screen model and the terminal device.
#
#   bench/run.sh [--short] [--build DIR] [--no-build] [--no-micro] [--no-ssh]
#
#   --short     fewer repetitions, shorter waits, 20 players over ssh, quick
#               microbenchmarks (what continuous integration runs, without
#               thresholds)
#   --no-build  use the build directory as it is
#   --no-micro  no microbenchmarks
#   --no-ssh    no players over ssh
#
# Every step is bounded by a timeout and nothing reads standard input, so it
# cannot hang a CI job. Exit status 0 when the benchmarks ran, whatever the
# figures; non-zero when they could not run.
set -euo pipefail
cd "$(dirname "$0")/.."

short=
build=build-bench
do_build=yes
micro=yes
ssh=yes
while [ $# -gt 0 ]; do
    case "$1" in
        --short) short=--short ;;
        --build) build=${2:?--build needs a directory}; shift ;;
        --no-build) do_build= ;;
        --no-micro) micro= ;;
        --no-ssh) ssh= ;;
        *) echo "usage: bench/run.sh [--short] [--build DIR] [--no-build] [--no-micro] [--no-ssh]" >&2
           exit 2 ;;
    esac
    shift
done

if [ -n "$do_build" ]; then
    [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja >/dev/null
    targets=(sudbinka)
    [ -z "$micro" ] || targets+=(sudbinka_microbench)
    timeout -k 10 900 cmake --build "$build" --target "${targets[@]}" </dev/null
fi

timeout -k 10 300 python3 bench/session.py "$build/sudbinka" $short </dev/null

if [ -n "$ssh" ]; then
    echo
    if [ -x /usr/sbin/sshd ] && command -v ssh >/dev/null 2>&1; then
        timeout -k 10 600 bench/ssh.sh "$build/sudbinka" "$([ -n "$short" ] && echo 20 || echo 100)" </dev/null
    else
        echo "players over ssh: left out, Debian's OpenSSH server and client are not installed" \
             "(apt-get install openssh-server openssh-client)"
    fi
fi

if [ -n "$micro" ]; then
    echo
    if [ ! -x "$build/bench/sudbinka_microbench" ]; then
        echo "microbenchmarks: $build/bench/sudbinka_microbench is not built" \
             "(Google Benchmark, libbenchmark-dev, was not found)" >&2
        exit 1
    fi
    options=()
    [ -z "$short" ] || options=(--benchmark_min_time=0.05)
    timeout -k 10 300 "$build/bench/sudbinka_microbench" "${options[@]}" </dev/null
fi

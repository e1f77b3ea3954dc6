#!/usr/bin/env bash
# Checks that scripts/dev refuses every unknown command, option and target
# with its usage and status 2 before it installs, fetches or builds anything:
# stand-ins for the programs it would run come first on the PATH and write
# down each call.
#
#   dev_test.sh path/to/scripts/dev
set -uo pipefail

DEV=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
FAILURES=0
fail() {
  echo "FAIL: $*"
  FAILURES=$((FAILURES + 1))
}

# Every package reads as missing, so that a command that gets through
# installs at once.
mkdir "$DIR/bin"
for program in apt-get sudo mmdebstrap cmake ninja ctest clang-format \
  clang-tidy unshare; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$program" "$DIR" \
    >"$DIR/bin/$program"
done
printf '#!/bin/sh\nexit 1\n' >"$DIR/bin/dpkg-query"
chmod +x "$DIR/bin/"*
export PATH="$DIR/bin:$PATH" KIT_BUILD_DIR="$DIR/build"

while IFS='|' read -r name arguments message; do
  rm -f "$DIR/calls"
  # shellcheck disable=SC2086  # the arguments are words
  bash "$DEV" $arguments >"$DIR/out" 2>"$DIR/err"
  status=$?
  [ "$status" -eq 2 ] || fail "$name: exit status $status, expected 2"
  head -n 1 "$DIR/err" | grep -qxF -- "$message" ||
    fail "$name: stderr starts with '$(head -n 1 "$DIR/err")', not '$message'"
  grep -q '^  *scripts/dev test --target T' "$DIR/err" ||
    fail "$name: no usage on stderr"
  [ ! -s "$DIR/calls" ] || fail "$name: ran $(tr '\n' ';' <"$DIR/calls")"
done <<'END'
no command||Developer entry point of the kit.
unknown command|tset|dev: unknown command: tset
misspelt option|test --quik|dev: unknown option of test: --quik
two options|test --quick --libcxx|dev: unexpected arguments: --libcxx
gnu name of arm64|test --target aarch64|dev: unknown target: aarch64 (arm64 or armhf)
gnu name of armhf|test --target arm|dev: unknown target: arm (arm64 or armhf)
other processor|test --target riscv64|dev: unknown target: riscv64 (arm64 or armhf)
target missing|test --target|dev: test --target takes one target
cross build typo|build --target aarch64|dev: unknown target: aarch64 (arm64 or armhf)
cross build stray word|build --target arm64 host|dev: unexpected arguments: host
build kind missing|build|dev: build takes a kind: release asan tsan libcxx
build kind typo|build relase|dev: unknown build kind: relase (release asan tsan libcxx)
build stray word|build release host|dev: unexpected arguments: host
main with a word|main now|dev: unexpected arguments: now
deps with a word|deps all|dev: unexpected arguments: all
lint with an option|lint --fix|dev: unexpected arguments: --fix
END

# The stand-ins see what a command that is let through does: deps installs.
rm -f "$DIR/calls"
bash "$DEV" deps >/dev/null 2>&1 || fail "deps: exit status $?"
grep -q '^\(sudo \)\{0,1\}apt-get update' "$DIR/calls" ||
  fail "deps: apt-get update was not run"

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed"
  exit 1
fi
echo "all scripts/dev checks passed"

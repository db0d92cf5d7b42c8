#!/usr/bin/env bash
# The program's command line, run without a display as scripts and installers run it.
# Usage: command_line_test.sh NORVEX NORVEX_CHECK VERSION
set -euo pipefail

norvex=$1
check=$2
version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM NORVEX_DATA_DIR
export NORVEX_STORE_KEY=command-line-test-key
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# expect CODE TEXT -- COMMAND...: the exit code and a text the output must contain.
expect() {
  local code=$1 text=$2
  shift 3
  local out rc=0
  out=$("$@" 2>&1) || rc=$?
  [ "$rc" -eq "$code" ] || fail "$* exited $rc, not $code: $out"
  grep -qF -- "$text" <<< "$out" || fail "$* did not say \"$text\": $out"
}
store() { echo "$1/nvdb.qdb"; }

expect 0 "norvex $version" -- "$norvex" --version
expect 0 "--data-dir" -- "$norvex" --help
expect 0 "--demo" -- "$norvex" --help
expect 2 "no-such-option" -- "$norvex" --no-such-option

# --init makes an empty store once, in the folder the option names.
expect 0 "已创建空白存储文件" -- "$norvex" --init --data-dir "$scratch/a"
[ -f "$(store "$scratch/a")" ] || fail "--init made no store"
[ "$(stat -c %a "$scratch/a")" = 700 ] || fail "the data folder is not private"
before=$(sha256sum < "$(store "$scratch/a")")
expect 0 "已经存在" -- "$norvex" --init --data-dir "$scratch/a"
[ "$(sha256sum < "$(store "$scratch/a")")" = "$before" ] || fail "a second --init changed the store"

# The environment names the folder unless the option names another.
NORVEX_DATA_DIR="$scratch/env" expect 0 "已创建" -- "$norvex" --init
[ -f "$(store "$scratch/env")" ] || fail "--init ignored NORVEX_DATA_DIR"
NORVEX_DATA_DIR="$scratch/env" expect 0 "已创建" -- "$norvex" --init --data-dir "$scratch/b"
[ -f "$(store "$scratch/b")" ] || fail "--data-dir did not win over NORVEX_DATA_DIR"
# Without either, the user's data folder.
expect 0 "已创建" -- "$norvex" --init
[ -f "$(store "$XDG_DATA_HOME/norvex")" ] || fail "--init did not use ~/.local/share/norvex"

# --demo never replaces a store, and makes one the check finds consistent.
expect 1 "已经存在" -- "$norvex" --demo --data-dir "$scratch/a"
[ "$(sha256sum < "$(store "$scratch/a")")" = "$before" ] || fail "--demo changed a store"
expect 0 "200 位会员" -- "$norvex" --demo --data-dir "$scratch/demo"
NORVEX_DATA_DIR="$scratch/demo" expect 0 "没有发现差异" -- "$check"
expect 2 "只能选一个" -- "$norvex" --init --demo --data-dir "$scratch/c"
[ ! -e "$(store "$scratch/c")" ] || fail "--init --demo made a store"

[ "$failures" -eq 0 ] || exit 1
echo "command line: ok"

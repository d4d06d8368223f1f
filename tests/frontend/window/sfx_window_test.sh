#!/usr/bin/env bash
# The self-extractor's window driven on a virtual X display: Extract, each answer of the replace
# question, Cancel during a long extraction, and the same binary without a display. Screenshots of
# the dialogs are saved for the docs. Skips (exit 77) when Xvfb or xdotool is not installed.
# Usage: sfx_window_test.sh KVR STUB SCREENSHOT_FOLDER
set -euo pipefail
kvr=$1 stub=$2 shots=$3
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/kvr-window.XXXXXX")
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Polls `$@` every 50 ms until it succeeds; false after 20 seconds.
poll() {
  local tries=400
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

# A virtual display of its own (Xvfb picks a free display number and reports it).
start_display() {
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  poll test -s "$work/display" || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
}
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 KVRSFX_UI=
unset WAYLAND_DISPLAY

# The window of that exact title, once it is visible; fails after a timeout.
find_window() {
  timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
}
# Types keys into the window of that title.
keys() {
  local title=$1 window
  shift
  window=$(find_window "$title") || { fail "${step:-}: no window '$title'"; return 1; }
  xdotool windowfocus --sync "$window" key --clearmodifiers "$@"
}
# Answers the dialog of that title with keys and waits until it has gone, so that the next dialog of
# the same title is not mistaken for it.
answer() {
  local title=$1 window
  shift
  window=$(find_window "$title") || { fail "${step:-}: no window '$title'"; return 1; }
  xdotool windowfocus --sync "$window" key --clearmodifiers "$@"
  poll eval "! xdotool search --onlyvisible --name '^$title\$' 2>/dev/null | grep -qx $window" ||
    fail "${step:-}: window '$title' stayed"
}
shoot() {  # shoot TITLE FILE
  command -v import >/dev/null || return 0
  local window
  window=$(find_window "$1") && import -window "$window" "$shots/$2"
}
running() { kill -0 "$1" 2>/dev/null; }
# Waits for the self-extractor to end and checks its exit status.
expect_status() {  # expect_status PID STATUS WHAT
  local status=0
  poll eval "! running $1" || { fail "$3: still running"; kill "$1"; }
  wait "$1" || status=$?
  [ "$status" -eq "$2" ] || fail "$3: exit status $status, expected $2"
}

mkdir -p "$work/src/docs"
printf 'new a\n' > "$work/src/a.txt"
printf 'new b\n' > "$work/src/docs/b.txt"
make_sfx() {  # make_sfx NAME TITLE SOURCE [kvr sfx options...]
  local name=$1 title=$2 source=$3
  shift 3
  "$kvr" sfx "$work/$name.run" "$source" --stub "$stub" --title "$title" --folder "$work/out-$name" "$@" >/dev/null
}

start_display
if ldd "$stub" | grep -qi gtk; then fail "the stub links GTK"; fi

# Extract with Return (the default button), then the summary box.
make_sfx plain "Window test" "$work/src" --overwrite --run src/a.txt
"$work/plain.run" & pid=$!
shoot "Window test" main-dialog.png
keys "Window test" alt+r Return  # the run box off: nothing is opened afterwards, and no summary comes
expect_status $pid 0 "extract"
diff -r "$work/src" "$work/out-plain/src" >/dev/null || fail "extract: files differ"

# The replace question, answered with each choice, over two files that exist already.
#       the keys of each question, one question after the other
#       (No has no mnemonic: Tab moves from Ok past Yes to All)
#            answers                       status  a.txt  b.txt
cases=("replace|Return,Return                 |0|new a|new b"
       "all    |alt+a                         |0|new a|new b"
       "no     |Tab Tab Return,Tab Tab Return |0|old|old"
       "cancel |Escape                        |9|old|old")
make_sfx replace "Replace test" "$work/src"
for row in "${cases[@]}"; do
  IFS='|' read -r name answer status a b <<< "$row"
  name=${name// /}
  step="replace/$name"
  rm -rf "$work/out-replace"
  mkdir -p "$work/out-replace/src/docs"
  echo old > "$work/out-replace/src/a.txt"
  echo old > "$work/out-replace/src/docs/b.txt"
  "$work/replace.run" & pid=$!
  keys "Replace test" Return
  [ "$name" = replace ] && shoot "Confirm Replace" replace-prompt.png
  IFS=',' read -ra questions <<< "$answer"
  for keys_of_one in "${questions[@]}"; do
    # shellcheck disable=SC2086  # one key per word
    answer "Confirm Replace" $keys_of_one
  done
  if [ "$status" -eq 0 ]; then answer "Information" Return; else answer "Error" Return; fi
  expect_status $pid "$status" "replace/$name"
  [ "$(cat "$work/out-replace/src/a.txt")" = "$a" ] || fail "replace/$name: a.txt is '$(cat "$work/out-replace/src/a.txt")'"
  [ "$(cat "$work/out-replace/src/docs/b.txt")" = "$b" ] || fail "replace/$name: b.txt is '$(cat "$work/out-replace/src/docs/b.txt")'"
done

# Cancel while a long extraction runs: exit 9, and no file (not even a temporary one) is left.
# The text method decodes slowly enough for the run to last seconds.
mkdir -p "$work/big"
seq 1 1500000 > "$work/big/numbers.txt"
make_sfx long "Long test" "$work/big" -m 6
"$work/long.run" & pid=$!
keys "Long test" Return
# Data in the temporary file means the decoder has reported progress at least once.
poll eval '[ -n "$(find "$work/out-long/big" -name ".kvr*.tmp" -size +0 2>/dev/null)" ]' ||
  fail "long: the extraction never started"
shoot "Long test" progress.png
keys "Long test" Escape
answer "Error" Return  # "Canceled by user."
expect_status $pid 9 "cancel during a run"
[ -z "$(find "$work/out-long" -type f 2>/dev/null)" ] || fail "cancel: files left: $(find "$work/out-long" -type f)"

# Without a display (and without a terminal) the same binary falls back and extracts nothing.
for forced in "" gui; do
  status=0
  env -u DISPLAY KVRSFX_UI="$forced" setsid "$work/plain.run" </dev/null >"$work/none.log" 2>&1 || status=$?
  [ "$status" -eq 9 ] || fail "no display (KVRSFX_UI='$forced'): exit status $status"
  grep -q "no display or terminal" "$work/none.log" || fail "no display: $(cat "$work/none.log")"
done

# The main dialog at 192 dpi, for the docs.
if command -v import >/dev/null; then
  GDK_SCALE=2 "$work/plain.run" & pid=$!
  shoot "Window test" main-dialog-192dpi.png
  keys "Window test" Escape
  expect_status $pid 9 "cancel at 192 dpi"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "window tests passed; screenshots in $shots"

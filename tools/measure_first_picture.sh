#!/usr/bin/env bash
# How long the desktop program takes from its exec to its first lit picture,
# and where that time goes, under a private X server without a GPU
# (1280x1024x24, a black root window):
#   1. STARTS starts timed by tools/x11/first_picture, which reads a band of
#      the screen every 2 ms: the median, the range and each start;
#   2. as many starts again with tools/x11/start_split.c preloaded, which
#      notes when each step of the start (libraries loaded, SDL's video, the
#      X connections and input method, the window, the renderer, each
#      presentation, the data files) begins and ends: the median of each;
#   3. with strace, one start's waits for an answer (a poll for input only,
#      without a time limit: nearly all are round trips to the X server),
#      counted up to the end of each step. Unlike the times, these hardly
#      vary from start to start.
#
#   tools/measure_first_picture.sh [--starts N] [--against OTHER_STAGE] [STAGE_DIR]
#
# STAGE_DIR is the staged game (default build/stage below the checkout), run
# from a copy so its settings stay untouched; first_picture is taken from
# the build folder that holds the stage. N defaults to 11. With --against,
# the starts of step 1 alternate between STAGE_DIR and OTHER_STAGE (another
# build of the game, say before a change), so that both meet the same load
# of the machine, which moves these times a good deal; steps 2 and 3 are
# for STAGE_DIR. Needs Xvfb and a C compiler (cc) for the probe; the count
# of waits needs strace.
set -uo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
STARTS=11
AGAINST=""
while [[ $# -gt 0 && "$1" == --* ]]; do
  case "$1" in
    --starts) STARTS="$2"; shift 2 ;;
    --against) AGAINST="$(cd "$2" 2>/dev/null && pwd)" || { echo "measure_first_picture: no $2" >&2; exit 2; }
      shift 2 ;;
    *) echo "measure_first_picture: unknown option $1" >&2; exit 2 ;;
  esac
done
STAGE="$(cd "${1:-$ROOT/build/stage}" 2>/dev/null && pwd)"
PROBE="$(dirname "$STAGE")/first_picture"

WORK="$(mktemp -d)"
XVFB_PID=""
cleanup() {
  [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
die() { echo "measure_first_picture: $*" >&2; exit 1; }

command -v Xvfb >/dev/null || die "Xvfb is missing (scripts/install-deps installs it)"
[[ -n "$STAGE" && -x "$STAGE/volmark" ]] || die "no staged game at ${1:-$ROOT/build/stage} (build first)"
[[ -x "$PROBE" ]] || die "no $PROBE (the build makes it where the X library is found)"
cc -O2 -shared -fPIC -o "$WORK/start_split.so" "$ROOT/tools/x11/start_split.c" -ldl ||
  die "cannot build the split probe"
cp -r "$STAGE" "$WORK/game" || die "cannot copy $STAGE"
if [[ -n "$AGAINST" ]]; then
  [[ -x "$AGAINST/volmark" ]] || die "no staged game at $AGAINST"
  cp -r "$AGAINST" "$WORK/other" || die "cannot copy $AGAINST"
fi

# -br: a black root window, so "not black" means the game drew. The server
# is held open by first_picture's own connection during every start, so it
# never resets between two starts (a reset would delay the next connection).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -br 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 100); do [[ -s "$WORK/display" ]] && break; sleep 0.05; done
[[ -s "$WORK/display" ]] || die "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(head -n1 "$WORK/display")"

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

# first_start DIR [ENV...]: one start of the copy in DIR, its milliseconds
# to the first picture (the last line first_picture writes; the game shares
# its output).
first_start() {
  local dir="$1" out
  shift
  out=$(cd "$dir" && env "$@" "$PROBE" ./volmark 2>"$WORK/game.err") ||
    die "no picture: $(cat "$WORK/game.err")"
  tail -n1 <<<"$out"
}

# summary NAME TIMES...: the median, the range and the sorted times.
summary() {
  local name="$1" sorted
  shift
  sorted=$(printf '%s\n' "$@" | sort -n | tr '\n' ' ')
  echo "first picture$name: median $(median "$@") ms after the exec" \
    "(range ${sorted%% *}-$(printf '%s\n' "$@" | sort -n | tail -n1) ms; sorted: ${sorted% })"
}

echo "Xvfb $DISPLAY 1280x1024x24, game copied from $STAGE, $STARTS starts each"
echo
times=() others=()
for _ in $(seq "$STARTS"); do
  times+=("$(first_start "$WORK/game")")
  [[ -n "$AGAINST" ]] && others+=("$(first_start "$WORK/other")")
done
if [[ -n "$AGAINST" ]]; then
  summary " of $STAGE" "${times[@]}"
  summary " of $AGAINST" "${others[@]}"
  echo "  (the starts alternate between the two)"
else
  summary "" "${times[@]}"
fi
echo "  by hand: Xvfb :9 -screen 0 1280x1024x24 -br & (cd STAGE && DISPLAY=:9 BUILD/first_picture ./volmark)"
echo

# The split: each start's steps, numbered by occurrence (the second
# presentation is SDL_RenderPresent#2), then the median of each step's
# beginning and end over the starts that had it.
lits=()
for run in $(seq "$STARTS"); do
  log="$WORK/split.$run"
  lits+=("$(first_start "$WORK/game" LD_PRELOAD="$WORK/start_split.so" VOLMARK_SPLIT_LOG="$log")")
done
echo "where the time goes (median of $STARTS starts with the probe; ms since the exec):"
printf '  %-44s %8s %8s %8s\n' step begins ends takes
for run in $(seq "$STARTS"); do
  awk -v run="$run" '{ seen[$1]++; printf "%s#%d %s %s %s\n", $1, seen[$1], $2, $3, run }' "$WORK/split.$run"
done | awk '
  { key = $1; if (!(key in order)) { order[key] = ++steps; name[steps] = key }
    n = ++count[key]; begins[key, n] = $2; ends[key, n] = $3 }
  function median(kind, key, n,   i, j, t, a) {
    for (i = 1; i <= n; i++) a[i] = (kind == "b") ? begins[key, i] : ends[key, i]
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return a[int((n + 1) / 2)]
  }
  END {
    for (s = 1; s <= steps; s++) {
      key = name[s]; b = median("b", key, count[key]); e = median("e", key, count[key])
      label = key; sub(/#1$/, "", label)
      printf "%012.2f   %-44s %8.1f %8.1f %8.1f\n", b, label, b, e, e - b
    }
  }' | sort -n | cut -c16-
echo "  first picture seen (with the probe)            $(median "${lits[@]}") ms"
echo "  by hand: cc -O2 -shared -fPIC -o /tmp/split.so tools/x11/start_split.c -ldl;"
echo "    (cd STAGE && LD_PRELOAD=/tmp/split.so VOLMARK_SPLIT_LOG=/tmp/split.log DISPLAY=:9 BUILD/first_picture ./volmark)"
echo

# 3. The waits: each note the probe writes ends a step; the polls for input
# alone before it are the waits up to there.
if command -v strace >/dev/null; then
  log="$WORK/split.traced"
  (cd "$WORK/game" && FIRST_PICTURE_START=0 VOLMARK_SPLIT_LOG="$log" timeout 5 \
    strace -s 256 -o "$WORK/trace" -e trace=poll,write -E LD_PRELOAD="$WORK/start_split.so" ./volmark \
    >/dev/null 2>&1)
  echo "waits for an answer (round trips), counted from the exec to the end of each step (one start, strace):"
  awk '/^poll\(/ && /events=POLLIN}], 1, -1\)/ { waits++ }
       /^write\([0-9]+, "[A-Za-z_(][^ ]* [0-9.-]+ [0-9.-]+\\n"/ {
         name = $2; sub(/^"/, "", name); seen[name]++
         if (seen[name] > 1) name = name "#" seen[name]
         printf "  %-44s %5d\n", name, waits }' "$WORK/trace"
  echo "  by hand: (cd STAGE && FIRST_PICTURE_START=0 VOLMARK_SPLIT_LOG=/tmp/split.log DISPLAY=:9 timeout 5 \\"
  echo "    strace -s 256 -o /tmp/trace -e trace=poll,write -E LD_PRELOAD=/tmp/split.so ./volmark), then count as above"
else
  echo "(no strace: the waits for an answer are not counted)"
fi

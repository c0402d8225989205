# Helpers of the tests that play together, several programs each on an X
# server of its own (a press goes to one program only), sourced after the
# prologue:
#   start_program WHO OPTION...   ./volmark OPTION... in $WORK_DIR/WHO, its
#                                 output in $WORK_DIR/WHO.out and .err
#   on WHO COMMAND...             COMMAND on WHO's display
#   alive WHO                     whether WHO's program still runs
#   say_all                       every program's output, to standard error
#   wait_until SECONDS WHAT COMMAND...
#   press_until WHO KEY WHAT COMMAND...
#   menu_up WHO ITEM              WHO's main menu with ITEM (1-4) lit
declare -A DISPLAYS PIDS
start_program() {
  local who="$1"
  shift
  start_xvfb
  stop_on_exit "$XVFB_PID"
  XVFB_PID=""
  DISPLAYS[$who]="$DISPLAY"
  # Every tap acts (--keep-taps), however busy the machine: the test's
  # presses must not be lost to a game that polled too late.
  (cd "$WORK_DIR/$who" && exec ./volmark "$@" --keep-taps >"$WORK_DIR/$who.out" 2>"$WORK_DIR/$who.err" </dev/null) &
  PIDS[$who]=$!
  stop_on_exit "${PIDS[$who]}"
}
on() {
  local who="$1"
  shift
  DISPLAY="${DISPLAYS[$who]}" "$@"
}
alive() { kill -0 "${PIDS[$1]}" 2>/dev/null; }
say_all() {
  local who
  for who in "${!PIDS[@]}"; do
    echo "--- $who stdout:"
    cat "$WORK_DIR/$who.out"
    echo "--- $who stderr:"
    cat "$WORK_DIR/$who.err"
  done >&2
}
wait_until() {
  local end=$((SECONDS + $1)) what="$2"
  shift 2
  until "$@"; do
    ((SECONDS < end)) || { say_all; fail "$what did not come within the time: ${VERDICT:-}"; }
    sleep 0.1
  done
}
# press_until taps KEY on WHO's program until COMMAND holds, three times at
# most. A follower that is behind the log (on a busy machine) lets a press
# go by rather than ask for the lead with it, so a press that changed
# nothing in 3 s is made again.
press_until() {
  local who="$1" key="$2" what="$3" try end
  shift 3
  for try in 1 2 3; do
    on "$who" tap "$key"
    end=$((SECONDS + 3))
    until "$@"; do
      ((SECONDS < end)) || continue 2
      sleep 0.1
    done
    return 0
  done
  say_all
  fail "$what did not come: ${VERDICT:-}"
}
HEADER=("big:19:6:100:5:5:Volmark" "plain:19:50:247:v1.0 alpha by pale_Quorn")
menu_up() {
  local items=("${HEADER[@]}" "big:10:68:245:2:1:Main menu") i=1 item colour
  for item in "New game" "Options" "Change palette" "Exit"; do
    colour=240
    ((i == $2)) && colour=247
    items+=("plain:10:$((75 + 10 * i)):$colour:$item")
    i=$((i + 1))
  done
  on "$1" screen_is "menu_$1" "$NORMAL" 0 0 319 199 "${items[@]}"
}

# Process helpers shared by the test rigs (source it; needs bash). The including script sets
# timeout_ms and defines fail() before calling wait_until.

now_ms() {
  local t=${EPOCHREALTIME/./}
  echo $((10#$t / 1000))
}

# A process that has ended, whether or not anyone reaped it yet. Children killed here may
# stay zombies when nobody reaps them, so kill -0 would call them alive.
process_gone() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  local state=${stat##*) }
  state=${state%% *}
  [[ $state == Z || $state == X ]]
}

# Asks a process to end, then ends it; waits until it has.
stop_process() {
  local pid=$1 deadline
  process_gone "$pid" || kill -TERM "$pid" 2>/dev/null
  deadline=$(($(now_ms) + 2000))
  while ! process_gone "$pid" && (($(now_ms) < deadline)); do sleep 0.01; done
  if ! process_gone "$pid"; then
    kill -KILL "$pid" 2>/dev/null
    deadline=$(($(now_ms) + 1000))
    while ! process_gone "$pid" && (($(now_ms) < deadline)); do sleep 0.01; done
  fi
  wait "$pid" 2>/dev/null
}

# wait_until WHAT PID LOG CHECK...: runs CHECK until it succeeds; fails when PID ends first
# or the time-out passes, and then shows the process's log.
wait_until() {
  local what=$1 pid=$2 log=$3
  shift 3
  local deadline=$(($(now_ms) + timeout_ms))
  until "$@"; do
    if process_gone "$pid"; then
      cat "$log" >&2 2>/dev/null
      fail "$what: the process ended"
    fi
    if (($(now_ms) >= deadline)); then
      cat "$log" >&2 2>/dev/null
      fail "$what: no answer within ${timeout_ms} ms"
    fi
    sleep 0.01
  done
}

file_has_line() { [[ -s $1 && -z $(tail -c1 "$1") ]]; }
socket_exists() { [[ -S $1 ]]; }

# The processes that carry XDG_RUNTIME_DIR=$1 in their environment, this shell aside: those
# a private session bus started for a rig are not its children, and no other session has
# that folder.
processes_with_runtime_dir() {
  local file pid
  while IFS= read -r file; do
    pid=${file#/proc/}
    pid=${pid%/environ}
    [[ $pid == "$$" ]] || echo "$pid"
  done < <(grep -lzxF "XDG_RUNTIME_DIR=$1" /proc/[0-9]*/environ 2>/dev/null)
}

bus_has_name() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# stop_rig RUNTIME_DIR PID...: stops the PIDs newest first (they come in the order they were
# started), then whatever still runs with that runtime folder: the services a private bus
# started, which are no one's children here.
stop_rig() {
  local runtime_dir=$1 i pid
  shift
  local pids=("$@")
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop_process "${pids[i]}"; done
  for pid in $(processes_with_runtime_dir "$runtime_dir"); do stop_process "$pid"; done
}

# open_rig NAME [RUNTIME]: the rig's private folder in $rig_dir (0700), $started for the PIDs it
# starts, fail() naming the rig's script, and the traps that end it: at the end every process
# started, and every one that has the runtime folder $rig_dir/RUNTIME (default "runtime"; empty
# for $rig_dir itself) in its environment, is stopped, and $rig_dir is removed, with
# $rig_also_remove when that is set.
open_rig() {
  rig_dir=$(mktemp -d "${TMPDIR:-/tmp}/pictavan-$1.XXXXXX") || exit 1
  chmod 700 "$rig_dir"
  local below=${2-runtime}
  rig_runtime=$rig_dir${below:+/$below}
  started=()
  fail() {
    echo "$(basename "$0" .sh): $*" >&2
    exit 1
  }
  trap close_rig EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

close_rig() {
  stop_rig "$rig_runtime" "${started[@]}"
  rm -rf "$rig_dir" ${rig_also_remove:+"$rig_also_remove"}
}

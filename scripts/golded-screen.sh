# Sourced by the scripts that drive a real GoldED+ in tmux. They set `work` (a scratch
# folder, removed at exit), `who` (their name in messages) and `pane` (the tmux session)
# first, and `golded` (the binary) before calling golded_in.

# A tmux server of its own for each start of GoldED+: a server that is still going away
# would refuse the next session.
runs=0
tmux_() { tmux -L "kestro-$who-$$-$runs" "$@"; }
cleanup() {
  tmux_ kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

fail() {
  echo "$who: FAILED: $1" >&2
  echo "--- the screen:" >&2
  tmux_ capture-pane -p -t "$pane" >&2 2>/dev/null || true
  exit 1
}

# Waits up to 10 seconds for a text on the screen.
wait_for() {
  i=0
  while [ $i -lt 100 ]; do
    if tmux_ capture-pane -p -t "$pane" 2>/dev/null | grep -F -q -- "$1"; then return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}
keys() { tmux_ send-keys -t "$pane" "$@"; }
screen() { tmux_ capture-pane -p -t "$pane"; }

# GoldED+ on an 80x25 screen of a new server, with the configuration in $work/golded and
# what else the environment needs given as NAME=value words.
golded_in() {
  tmux_ kill-server >/dev/null 2>&1 || true
  runs=$((runs + 1))
  tmux_ new-session -d -s "$pane" -x 80 -y 25 \
    "cd '$work/golded' && GOLDED='$work/golded/golded.cfg' $* TERM=xterm '$golded'; echo GOLDED-EXIT; sleep 30"
}

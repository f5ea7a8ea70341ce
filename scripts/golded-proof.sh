#!/bin/sh
# Proves kestro-install's entries against a real GoldED+, in tmux:
#  1. the tagline: GoldED+ with the installer's entry and a TAGLINE @file; Kestro's key
#     on a message, Enter saves its tagline; a new message (Ins, Enter on To, a subject,
#     Enter on "Internal Editor") shows GoldED+ drawing that line above its tearline;
#     Esc, then y drops the message;
#  2. the origin: under EXTERNOPTIONS -NoKeepCtrl GoldED+ hands a utility the message
#     without its origin line; the installer's -KeepCtrl brings it to Kestro. The same
#     entry without -KeepCtrl shows the origin gone, so the check can tell;
#  3. the area entry (when this kestro has --area): Alt-F3 reads the whole area.
#
# GoldED+ is not built here: name a binary built by its docs/building.txt (gedlnx) in
# KESTRO_GOLDED. Without it the proof is skipped with a message and exit code 0.
# KESTRO_BUILD names the build folder with bin/kestro and bin/kestro-install (default
# build). Needs tmux and python3. Leaves nothing behind but its exit code.
set -eu
cd "$(dirname "$0")/.."

golded=${KESTRO_GOLDED:-}
if [ -z "$golded" ]; then
  echo "golded-proof: skipped: set KESTRO_GOLDED to a GoldED+ binary (gedlnx) to run it"
  exit 0
fi
bin="$(cd "${KESTRO_BUILD:-build}/bin" && pwd)"
for tool in tmux python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "golded-proof: needs $tool" >&2; exit 1; }
done
for program in "$golded" "$bin/kestro" "$bin/kestro-install"; do
  [ -x "$program" ] || { echo "golded-proof: no program at $program" >&2; exit 1; }
done
golded="$(cd "$(dirname "$golded")" && pwd)/$(basename "$golded")"

work="$(mktemp -d "${TMPDIR:-/tmp}/kestro-golded-proof.XXXXXX")"
who=golded-proof
pane=proof
. scripts/golded-screen.sh

# A GoldED+ of its own in $work/golded, with one local echo area of *.MSG files
# holding one message: a tagline and an origin.
setup() {
  rm -rf "$work/golded" "$work/msgs"
  mkdir -p "$work/golded" "$work/msgs"
  cat >"$work/golded/golded.cfg" <<EOF
USERNAME Proof Sysop
ADDRESS 2:5020/9999.99
GOLDPATH $work/golded
TEMPPATH $work/golded
AREADEF PROOF "Proof area" 0 Echo Opus $work/msgs 2:5020/9999.99
TAGLINE @$work/golded/tags.txt
$1
EOF
  python3 - "$work/msgs/1.msg" <<'EOF'
import struct, sys
def field(text, size):
    b = text.encode("cp437")[:size - 1]
    return b + b"\0" * (size - len(b))
header = field("Tester", 36) + field("All", 36) + field("Proof", 72) + field("24 Dec 26  12:00:00", 20)
header += struct.pack("<13H", 0, 9999, 9999, 0, 5020, 5020, 2, 2, 99, 99, 0, 0x0100, 0)
text = (b"AREA:PROOF\r\x01MSGID: 2:5020/9999.99 12345678\rHello All!\r\r"
        b"... Kestro proof line 4711\r\r--- GoldED+/LNX 1.1.5\r"
        b" * Origin: Proof station far away (2:5020/9999.99)\r\0")
open(sys.argv[1], "wb").write(header + text)
EOF
  TERM=dumb "$bin/kestro-install" --dir "$work/golded" >"$work/install.txt" || {
    cat "$work/install.txt" >&2
    fail "kestro-install"
  }
}

start_golded() {
  golded_in
  wait_for "Proof area" || fail "GoldED+ did not show its area list"
  keys Enter
  wait_for "Kestro proof line 4711" || fail "GoldED+ did not open the message"
}

quit_golded() {
  keys Escape
  sleep 0.5
  keys Escape
  sleep 0.5
  screen | grep -F -q "Quit GoldED" && keys y
  wait_for "GOLDED-EXIT" || true
}

# --- 1. the saved line is drawn by GoldED+ ----------------------------------------
setup ""
grep -q "^EXTERNUTIL 1 -KeepCtrl $bin/kestro $work/golded/tags.txt @file" "$work/golded/golded.cfg" ||
  fail "the entry does not save to GoldED+'s tagline file"
start_golded
keys M-F1
wait_for "Kestro v2.2" || fail "Alt-F1 did not start Kestro"
wait_for "Kestro proof line 4711" || fail "Kestro did not list the tagline"
keys Enter
i=0
until grep -q "^Kestro proof line 4711" "$work/golded/tags.txt" 2>/dev/null; do
  [ $i -lt 50 ] || fail "Enter did not save the line to $work/golded/tags.txt"
  sleep 0.1
  i=$((i + 1))
done
keys Escape
wait_for "Msg <:" || wait_for "Msg  :" || fail "Kestro did not give GoldED+ back"
keys IC
wait_for "Edit Header Data" || fail "Ins did not start a new message"
keys Enter
sleep 0.5
keys -l "Proof subject"
keys Enter
wait_for "Internal Editor" || fail "no Editing menu after the subject"
keys Enter
wait_for "... Kestro proof line 4711" || fail "GoldED+ did not draw the saved line into the new message"
drawn="$(screen)"
# The tagline, then (after empty rows at most) GoldED+'s tearline.
echo "$drawn" | python3 -c '
import sys
rows = [r.rstrip() for r in sys.stdin.read().split("\n")]
at = [i for i, r in enumerate(rows) if r.startswith("... Kestro proof line 4711")]
rest = [r for r in rows[at[0] + 1:] if r] if at else []
sys.exit(0 if at and rest and rest[0].startswith("---") else 1)
' || fail "the saved line is not right above the tearline"
echo "golded-proof: GoldED+ drew the saved line above its tearline:"
echo "$drawn" | grep -E -A1 "^\.\.\. Kestro proof line 4711"
keys Escape
wait_for "Drop This Msg" || fail "Esc did not offer to drop the message"
keys y
wait_for "Msg <:" || fail "the message was not dropped"
[ ! -f "$work/msgs/2.msg" ] || fail "the new message was saved"
quit_golded

# --- 2. the origin arrives under EXTERNOPTIONS -NoKeepCtrl ----------------------------
setup "EXTERNOPTIONS -NoKeepCtrl"
start_golded
keys M-F1
wait_for "Kestro v2.2" || fail "Alt-F1 did not start Kestro"
wait_for "Proof station far away" || fail "Kestro got no origin line under -NoKeepCtrl"
echo "golded-proof: the origin reached Kestro under EXTERNOPTIONS -NoKeepCtrl"
keys Escape
wait_for "Msg <:" || fail "Kestro did not give GoldED+ back"
quit_golded

# The control: the same entry without -KeepCtrl loses the origin.
sed -i 's/^EXTERNUTIL 1 -KeepCtrl /EXTERNUTIL 1 /' "$work/golded/golded.cfg"
start_golded
keys M-F1
wait_for "Kestro proof line 4711" || fail "Alt-F1 did not start Kestro on the entry without -KeepCtrl"
sleep 0.5
if screen | grep -F -q "Proof station far away"; then
  fail "the origin arrived without -KeepCtrl too: the check above proves nothing"
fi
echo "golded-proof: without -KeepCtrl the origin does not arrive (the control)"
keys Escape
quit_golded

# --- 3. the area entry: GoldED+'s @areatype @areapath@areaname reach Kestro ------------
# A kestro without --area takes the type for a switch it does not know.
if ! TERM=dumb "$bin/kestro" "$work/probe.txt" --area OPUS "$work" </dev/null 2>&1 | grep -q "Unknown parameter"; then
  setup ""
  start_golded
  keys M-F3
  wait_for "message read" || fail "Alt-F3 did not read the area"
  wait_for "Kestro proof line 4711" || fail "the area's tagline is not in the list"
  echo "golded-proof: the area entry read GoldED+'s *.MSG area"
  keys Escape
  quit_golded
else
  echo "golded-proof: the area entry skipped: this kestro has no --area"
fi
echo "golded-proof: passed"

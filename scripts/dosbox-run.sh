#!/usr/bin/env bash
# Runs one DOS program in DOSBox, headless, on the current directory:
#
#   dosbox-run.sh PROGRAM [ARGUMENT]...
#
# The current directory is drive C: and the program's current directory. The
# program's standard output is passed through unchanged and the script ends
# with the program's exit status (its ERRORLEVEL). The program's command line
# is DOS_PROGRAM_ARGUMENTS, when set, then the ARGUMENTs, joined by spaces. 125 means DOSBox did not run the program.
#
# DOSBox always exits 0 and only says "Illegal command" for a program it cannot
# find, so the batch file that runs the program records the ERRORLEVEL in a
# file of its own; the batch file, the program and both files live on drive D:
# (a temporary directory), out of the program's sight.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGUMENT]..." >&2
  exit 125
fi
program=$1
shift
command_line=${DOS_PROGRAM_ARGUMENTS:-}
for argument in "$@"; do command_line+="${command_line:+ }$argument"; done
if [ ! -f "$program" ]; then
  echo "$0: no program $program" >&2
  exit 125
fi
name=$(basename "$program" | tr '[:lower:]' '[:upper:]')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/$name"

# ERRORLEVEL n is true for every status from n up: the status is the n for
# which n holds and n+1 does not. ">" after an IF empties the file even when the
# IF is false, so each line appends.
{
  printf '@ECHO OFF\r\n'
  printf 'D:\\%s %s >D:\\OUTPUT.TXT\r\n' "$name" "$command_line"
  for status in $(seq 0 254); do
    printf 'IF ERRORLEVEL %d IF NOT ERRORLEVEL %d ECHO %d>>D:\\STATUS.TXT\r\n' "$status" $((status + 1)) "$status"
  done
  printf 'IF ERRORLEVEL 255 ECHO 255>>D:\\STATUS.TXT\r\n'
} >"$work/RUN.BAT"

# Sound off, the fastest emulation, and the [autoexec] that runs the batch file
# with the current directory as C: and then leaves.
cat >"$work/dosbox.conf" <<CONF
[sdl]
output=surface
[cpu]
core=normal
cputype=auto
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[ipx]
ipx=false
[autoexec]
MOUNT C "$PWD"
MOUNT D "$work"
C:
CALL D:\\RUN.BAT
EXIT
CONF

# A broken configuration would leave DOSBox waiting at its prompt: the timeout
# ends it.
if ! SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$work" \
    timeout "${DOSBOX_RUN_TIMEOUT:-60}" dosbox -conf "$work/dosbox.conf" >"$work/dosbox.log" 2>&1; then
  echo "$0: DOSBox failed or timed out:" >&2
  cat "$work/dosbox.log" >&2
  exit 125
fi
status_file=$(find "$work" -maxdepth 1 -iname STATUS.TXT)
output_file=$(find "$work" -maxdepth 1 -iname OUTPUT.TXT)
if [ -z "$status_file" ] || [ -z "$output_file" ]; then
  echo "$0: DOSBox did not run $name:" >&2
  cat "$work/dosbox.log" >&2
  exit 125
fi
cat "$output_file"
status=$(tr -d '\r\n' <"$status_file")
exit "$status"

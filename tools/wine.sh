#!/usr/bin/env bash
# Runs a Windows program of the Windows build under Wine, in a Wine prefix of
# that build folder made on first use:
#   bash tools/wine.sh <prefix folder> <program.exe> [arguments...]
# With DISPLAY set the program gets Wine's X11 driver (prefix "<folder>-x11");
# without it Wine's null graphics driver, as a JUCE program needs a window
# driver for its message loop even when it shows nothing. The program's CRLF
# line ends reach the caller as LF. A program ended by an unhandled exception
# fails (its exit code is never 0). ORVANE_WINEDEBUG sets Wine's WINEDEBUG
# (default -all; err+all shows Wine's own errors).
set -uo pipefail
dossier=${1:?prefix folder}
shift
if [ -n "${DISPLAY:-}" ] && [ "${DISPLAY}" != ":-1" ]; then
  export WINEPREFIX="$dossier-x11"
  pilote=x11
else
  unset DISPLAY
  export WINEPREFIX="$dossier"
  pilote=null
fi
export WINEDEBUG=${ORVANE_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

# The prefix's mark holds the version of its settings: a prefix made with
# older ones (or by an older copy of this script, whose mark is empty) is
# given the present ones on its next use, without being made anew.
reglages=2
pret="$WINEPREFIX/.orvane-pret"
if [ "$(cat "$pret" 2>/dev/null)" != "$reglages" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ "$(cat "$pret" 2>/dev/null)" != "$reglages" ]; then
      # Made headless whatever the driver chosen later.
      [ -f "$pret" ] || DISPLAY='' wine wineboot -i >/dev/null 2>&1
      regler() {
        wine reg add "$@" /f >/dev/null 2>&1 || { echo "wine.sh: could not set $* in $WINEPREFIX" >&2; exit 1; }
      }
      # A crash must end the program, not open a dialog that waits forever.
      regler 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
      # An unhandled exception starts no debugger: winedbg ends the program
      # it attached to with code 0 once it has printed its report, so a crash
      # outside the main thread looked like success. With no debugger to
      # start, Wine ends the program with the exception's code
      # (0xC0000005 for a page fault, seen here as 5). Run winedbg by hand
      # for a backtrace.
      regler 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d ''
      regler 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 1
      regler 'HKCU\Software\Wine\Drivers' /v Graphics /d "$pilote"
      wineserver -w
      echo "$reglages" > "$pret"
    fi
  ) 9>"$WINEPREFIX.verrou" || exit 1
fi
# The wineserver of this prefix, if one runs.
serveur() {
  local p
  for p in $(pgrep -x wineserver64); do
    tr '\0' '\n' 2>/dev/null < "/proc/$p/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" && { echo "$p"; return 0; }
  done
  return 1
}
(
  flock 8
  # Wine opens a program's sockets in its wineserver: a server left running
  # by an earlier run in another network namespace (a test run in a namespace
  # of its own) would put them there, out of reach of this run's loopback
  # peers. Such a server ends by itself once its programs and its persistence
  # are over: wait for that, boundedly.
  fin=$((SECONDS + 300))
  while p=$(serveur) && [ "$(readlink "/proc/$p/ns/net" 2>/dev/null)" != "$(readlink /proc/self/ns/net)" ]; do
    if [ $SECONDS -ge $fin ]; then
      echo "wine.sh: the wineserver of $WINEPREFIX runs in another network namespace and does not end" >&2
      exit 1
    fi
    sleep 0.5
  done
  # One server stays up across the many short programs of a test run: a
  # program started while the previous one's server shuts down can fail
  # silently. It must not hold this lock for its whole life.
  wineserver -p30 </dev/null >/dev/null 2>&1 8>&- || true
) 8>"$WINEPREFIX.session" || exit 1
# Its error output is passed on once it ends (a process substitution could
# still be writing when this script returns).
erreurs=$(mktemp)
wine "$@" 2>"$erreurs" | tr -d '\r'
rc=${PIPESTATUS[0]}
tr -d '\r' < "$erreurs" >&2
# Wine's own report of an unhandled exception fails the run whatever the
# code: an exception code whose low byte is 0 (Wine's unimplemented-function
# exception, 0x80000100) would otherwise still read as success.
if grep -qaE 'wine: (Unhandled |Call from .* to unimplemented function)' "$erreurs" && [ "$rc" -eq 0 ]; then
  rc=1
fi
rm -f "$erreurs"
[ "$rc" -eq 0 ] || echo "wine.sh: $(basename "$1") ended with code $rc" >&2
# A Wine session belongs to one X display: the next program, which may be on
# another private display, must find none left running.
[ $pilote = x11 ] && wineserver -w
exit "$rc"

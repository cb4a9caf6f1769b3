# shellcheck shell=bash
# Sourced by the test scripts that start instances of the plug-in.
# ports_libres: prints a base whose six ports (base to base + 5) nobody
# listens on at 127.0.0.1. The base is kept off the default ports, where a
# leader may be running on this machine, and below the network tests' own
# ranges (20000 up) and the system's ephemeral ports; scripts running side
# by side (other process ids) start from other bases.
ports_libres() {
  local essai base p libre
  for essai in $(seq 0 49); do
    base=$(( 10000 + ($$ * 7 + essai * 613) % 9990 ))
    libre=oui
    for p in $(seq "$base" $((base + 5))); do
      if (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then libre=non; break; fi
    done
    [ $libre = oui ] && break
  done
  echo "$base"
}

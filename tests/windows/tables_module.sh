#!/usr/bin/env bash
# The Windows module's tables: it exports exactly the three VST3 entry points
# and imports only DLLs that every 64-bit Windows has (no MinGW runtime, no
# zlib1.dll, which Wine has built in but Windows does not).
#   tables_module.sh <objdump> <Orvane.vst3 DLL or .exe>
set -euo pipefail
objdump=$1
fichier=$2
tables=$("$objdump" -p "$fichier")

exports=$(printf '%s\n' "$tables" | awk '/^\[Ordinal\/Name Pointer\] Table/ {t=1; next} t && /^[ \t]*\[/ {print $NF; next} t {t=0}' | sort | tr '\n' ' ')
imports=$(printf '%s\n' "$tables" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)

systeme=(advapi32 comdlg32 dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32 shell32 shlwapi user32
         version wininet winmm ws2_32 wsock32 comctl32 crypt32 dwmapi setupapi d2d1 dwrite d3d11 opengl32)
echec=0
case "$fichier" in
  *.vst3)
    if [ "$exports" != "ExitDll GetPluginFactory InitDll " ]; then
      echo "exports : $exports (attendu : ExitDll GetPluginFactory InitDll)"
      echec=1
    fi ;;
esac
for dll in $imports; do
  if ! printf '%s.dll\n' "${systeme[@]}" | grep -qxF "$dll"; then
    echo "importe $dll, absente d'un Windows 64 bits"
    echec=1
  fi
done
[ -n "$imports" ] || { echo "aucune table d'imports lue"; echec=1; }
[ $echec -eq 0 ] && echo "exports : $exports; imports : ${imports//$'\n'/ }"
exit $echec

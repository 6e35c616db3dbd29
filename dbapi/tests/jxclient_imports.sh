#!/usr/bin/env bash
# The import table of jxclient.exe names JXLIB.dll and system DLLs only: the sample
# links nothing of the libraries below JXLIB.
set -euo pipefail
image=$1
objdump=${2:-x86_64-w64-mingw32-objdump}
dlls=$("$objdump" -p "$image" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "$dlls"
grep -qx 'JXLIB.dll' <<<"$dlls" || { echo "FAIL: JXLIB.dll is not imported"; exit 1; }
status=0
while read -r dll; do
  case "${dll,,}" in
    jxlib.dll | kernel32.dll | msvcrt.dll | user32.dll | api-ms-win-crt-*.dll | ucrtbase.dll) ;;
    *) echo "FAIL: $image imports $dll"; status=1 ;;
  esac
done <<<"$dlls"
exit $status

#!/usr/bin/env bash
# Before the field-reports scenario: the crash log of an earlier run that ended on a fatal
# signal, as the crash handler writes it.
set -euo pipefail
cat >"$1/crash.log" <<'LOG'
2026-12-30 21:04:11 crash: fatal signal 11
./solvane(+0x4f2a1) [0x55d0c2a4f2a1]
/lib/x86_64-linux-gnu/libc.so.6(+0x3c050) [0x7f2b1e63c050]
./solvane(+0x1a0b3c) [0x55d0c2ba0b3c]

LOG

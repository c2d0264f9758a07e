#!/bin/bash
# Compiler and linker launcher for compile_cpu.sh: runs the command it is given and appends one
# line to compile_cpu.log in the build folder: user and system CPU seconds, peak resident memory
# in KiB and the file the command writes (its -o argument).
output=unknown
previous=
for argument in "$@"; do
  [ "$previous" = -o ] && output=$argument
  previous=$argument
done
exec /usr/bin/time -a -o "${SQ_CPU_LOG:-compile_cpu.log}" -f "%U %S %M $output" "$@"

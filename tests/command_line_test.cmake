# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright The Dayleaf developers
# The three programs' command lines against the usual conventions: help and version on standard
# output with exit 0, usage errors on standard error with exit 2 naming the option, "--" ending
# the options, values as "--opt=value" or "--opt value", and a failed write reported.
# Input that is no file or no name (a device, a name too long) is refused, never read for ever.
# cmake -DCLI=<dayleaf-cli> -DPACK=<dayleaf-pack> -DCONVERT=<dayleaf-convert> [-DREADER=<dayleaf>]
#       -DDIR=<scratch> -P this file.
cmake_policy(SET CMP0007 NEW)  # an empty argument list stays a field of its row
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
file(WRITE "${DIR}/-dash.txt" "")
string(REPEAT "n" 5000 long_name)

# Each row: program | arguments (blank-separated; none for an empty list) | exit code |
# standard output (regex; "-" for empty) | standard error (regex; "-" for empty).
set(rows
  "CLI|--help|0|^Usage: dayleaf-cli .*Commands:.*lesson|-"
  "CLI|-h|0|^Usage: dayleaf-cli|-"
  "CLI|--version|0|^dayleaf-cli 1\\.84a \\(Dayleaf: |-"
  "CLI||2|-|^Usage: dayleaf-cli"
  "CLI|lesson --help|0|^Usage: dayleaf-cli lesson \\[YYYY-MM-DD\\]|-"
  "CLI|search -h|0|^Usage: dayleaf-cli search .*--match-case|-"
  "CLI|lesson 2026-12-18 --help|0|^Usage: dayleaf-cli lesson|-"
  "CLI|lesson --version|0|^dayleaf-cli 1\\.84a|-"
  "CLI|--bogus lesson|2|-|^dayleaf-cli: unknown option '--bogus'"
  "CLI|-x lesson|2|-|^dayleaf-cli: unknown option '-x'"
  "CLI|lesson --bogus=3|2|-|^dayleaf-cli lesson: unknown option '--bogus'"
  "CLI|date -z|2|-|^dayleaf-cli date: unknown option '-z'"
  "CLI|index --all|2|-|^dayleaf-cli index: unknown option '--all'"
  "CLI|search --match-case=yes light|2|-|no value is taken by the option '--match-case'"
  "CLI|frob|2|-|unknown command \"frob\""
  "CLI|--version frob|0|^dayleaf-cli 1\\.84a|-"
  "CLI|lesson 2026-12-18|0|Genesis 42|-"
  "CLI|lesson -- 2026-12-18|0|Genesis 42|-"
  "CLI|date -- -5|2|-|\"-5\" is not a real date"
  "CLI|date 2026-12-18 2007-11-10|0|^8 Tevet, 5787\t0x1A08\t739968\n29 Cheshvan, 5768\t|-"
  "CLI|search --match-case Yahweh|0|Yahweh|-"
  "CLI|search Yahweh --match-case|0|Yahweh|-"
  "CLI|search --match-case yahweh|1|-|is in no lesson \\(matching case\\)"
  "CLI|search -- --match-case|1|-|\"--match-case\" is in no lesson\n"
  "PACK|--help|0|^usage: dayleaf-pack pack|-"
  "PACK|--version|0|^dayleaf-pack 1\\.84a\n$|-"
  "PACK||2|-|^usage: dayleaf-pack"
  "PACK|pack --help|0|^usage: dayleaf-pack pack|-"
  "PACK|unpack -h|0|^usage: dayleaf-pack|-"
  "PACK|--frob|2|-|^dayleaf-pack: unknown option '--frob'"
  "PACK|pack --frob x|2|-|^dayleaf-pack pack: unknown option '--frob'"
  "PACK|pack --cpp=x.cpp --bogus=1|2|-|unknown option '--bogus'"
  "PACK|pack --cpp|2|-|a value is needed after the option '--cpp'"
  "PACK|unpack --out|2|-|a value is needed after the option '--out'"
  "PACK|frob|2|-|unknown command \"frob\""
  "PACK|pack --containers=out -- -dash.txt|1|-|the sources hold no lesson"
  "PACK|pack -dash.txt --containers out|2|-|unknown option '-d'"
  "PACK|unpack --out=src 1001.bin|1|-|^1001.bin: cannot read"
  "PACK|unpack 1001.bin --out src|1|-|^1001.bin: cannot read"
  "PACK|pack --cpp out.cpp /dev/zero|1|-|^/dev/zero: cannot read: not a regular file\n$"
  "PACK|pack --cpp out.cpp /dev/full|1|-|^/dev/full: cannot read: not a regular file\n$"
  "PACK|pack --cpp out.cpp ${long_name}|1|-|^n+: cannot read: File name too long\n$"
  "PACK|pack --containers out ${long_name}/${long_name}.txt|1|-|: cannot read: File name too long\n$"
  "PACK|unpack ${long_name}1001.bin|1|-|: cannot read: File name too long\n$"
  "CONVERT|--help|0|^usage: dayleaf-convert --out DIR|-"
  "CONVERT|-h|0|^usage: dayleaf-convert|-"
  "CONVERT|--version|0|^dayleaf-convert 1\\.84a\n$|-"
  "CONVERT||2|-|^usage: dayleaf-convert"
  "CONVERT|--frob|2|-|^dayleaf-convert: unknown option '--frob' \\(try --help\\)"
  "CONVERT|--out|2|-|^dayleaf-convert: a value is needed after the option '--out'"
  "CONVERT|--out out --input /dev/zero|1|-|^dayleaf-convert: cannot read /dev/zero: not a regular file\n$"
  "CONVERT|--out out --input ${long_name}|1|-|File name too long\n$"
)
if(READER)
  list(APPEND rows
    "READER|--help|0|^Usage: dayleaf \\[/today . --show-today\\]|-"
    "READER|--version|0|^dayleaf 1\\.84a \\(Dayleaf: |-"
    "READER|-platform none --version|0|^dayleaf 1\\.84a|-"
    "READER||1|-|^dayleaf: no display to open the window on. dayleaf-cli shows the lesson on the terminal\n$"
    "READER|/today|1|-|^dayleaf: no display to open the window on"
    "READER|-platform wayland|1|-|^dayleaf: no display to open the window on")
endif()

function(check_stream what got want label)
  if(want STREQUAL "-")
    if(NOT got STREQUAL "")
      message(SEND_ERROR "${label}: ${what} should be empty, got:\n${got}")
    endif()
  elseif(NOT got MATCHES "${want}")
    message(SEND_ERROR "${label}: ${what} does not match '${want}':\n${got}")
  endif()
endfunction()

foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 program)
  list(GET fields 1 arguments)
  list(GET fields 2 want_rc)
  list(GET fields 3 want_out)
  list(GET fields 4 want_err)
  separate_arguments(arguments UNIX_COMMAND "${arguments}")
  # No display: --help and --version must not need one.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          QT_QPA_PLATFORM=xcb DAYLEAF_TODAY=2026-12-18
                          DAYLEAF_REGISTRY=${DIR}/registry.reg ${${program}} ${arguments}
                  WORKING_DIRECTORY "${DIR}" TIMEOUT 30
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "${long_name}" "<5000 characters>" label "${program} ${arguments}")
  if(NOT rc STREQUAL want_rc)
    message(SEND_ERROR "${label}: exit ${rc}, expected ${want_rc}\nstdout: ${out}\nstderr: ${err}")
  endif()
  check_stream(stdout "${out}" "${want_out}" "${label}")
  check_stream(stderr "${err}" "${want_err}" "${label}")
endforeach()

# A write error on standard output is reported, and the exit code says so.
set(full_rows "CLI|lesson 2026-12-18" "CLI|--help" "PACK|--help" "CONVERT|--help")
if(READER)
  list(APPEND full_rows "READER|--version")
endif()
foreach(row IN LISTS full_rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 program)
  list(GET fields 1 arguments)
  separate_arguments(arguments UNIX_COMMAND "${arguments}")
  execute_process(COMMAND sh -c "exec \"$0\" \"$@\" >/dev/full" ${${program}} ${arguments}
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 4 OR NOT err MATCHES "cannot write the output: No space left on device")
    message(SEND_ERROR "${program} ${arguments} >/dev/full: exit ${rc}, stderr: ${err}")
  endif()
endforeach()

# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright The Dayleaf developers
# The licence header check on a small tree: the files without the header are named and the check
# fails; after scripts/spdx has run, each has it at its top (below a "#!" line or a man page's
# title line) and the check passes. Data and documents are left alone.
# cmake -DSPDX=<scripts/spdx> -DDIR=<scratch folder> -P this file.
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}/scripts" "${DIR}/fuzz/corpus/x" "${DIR}/man")
set(header "SPDX-License-Identifier: GPL-3.0-or-later\n")
set(holder "Copyright The Dayleaf developers\n")
file(WRITE "${DIR}/has.cpp" "// ${header}// ${holder}// body\n")
file(WRITE "${DIR}/bare.h" "// A header.\n#pragma once\n")
file(WRITE "${DIR}/CMakeLists.txt" "add_library(x)\n")
file(WRITE "${DIR}/scripts/run" "#!/bin/sh\necho hi\n")
file(WRITE "${DIR}/man/tool.1.scd" "tool(1)\n\n# NAME\n")
file(WRITE "${DIR}/fuzz/corpus/x/seed" "data\n")
file(WRITE "${DIR}/notes.md" "# Notes\n")
# Further down than the top lines does not count.
file(WRITE "${DIR}/late.cpp" "//\n//\n//\n//\n//\n//\n//\n// ${header}// ${holder}")

function(run_check want_rc)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SPDX_ROOT=${DIR} ${SPDX} ${ARGN}
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(NOT rc EQUAL want_rc)
    message(FATAL_ERROR "scripts/spdx ${ARGN}: exit ${rc}, expected ${want_rc}: ${err}")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()

run_check(1 --check)
foreach(named bare.h CMakeLists.txt scripts/run man/tool.1.scd late.cpp)
  if(NOT err MATCHES "  ${named}\n")
    message(FATAL_ERROR "the check does not name ${named}:\n${err}")
  endif()
endforeach()
foreach(unnamed has.cpp seed notes.md)
  if(err MATCHES "${unnamed}")
    message(FATAL_ERROR "the check names ${unnamed}, which needs no header:\n${err}")
  endif()
endforeach()

run_check(0)
run_check(0 --check)
set(expect
    "bare.h|// ${header}// ${holder}// A header.\n#pragma once\n"
    "CMakeLists.txt|# ${header}# ${holder}add_library(x)\n"
    "scripts/run|#!/bin/sh\n# ${header}# ${holder}echo hi\n"
    "man/tool.1.scd|tool(1)\n<sc> ${header}<sc> ${holder}\n# NAME\n"
    "has.cpp|// ${header}// ${holder}// body\n"
    "notes.md|# Notes\n")
foreach(entry IN LISTS expect)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} name)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${entry}" ${bar} -1 want)
  string(REPLACE "<sc>" ";" want "${want}")  # a list cannot hold the man page's comment mark
  file(READ "${DIR}/${name}" got)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${name} after scripts/spdx:\n${got}\nexpected:\n${want}")
  endif()
endforeach()

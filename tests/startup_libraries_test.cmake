# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright The Dayleaf developers
# The reader's shared libraries, as the dynamic loader resolves them: none that start-up need not
# load (the single instance needs no network module). -DPROGRAM=path.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed (${status})")
endif()
foreach(unwanted libQt6Network)
  string(FIND "${libraries}" "${unwanted}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} links ${unwanted}:\n${libraries}")
  endif()
endforeach()

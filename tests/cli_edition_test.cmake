# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright The Dayleaf developers
# Runs dayleaf-cli lesson, search and index on the built-in edition:
# cmake -DCLI=<dayleaf-cli> -P this file.
function(run_cli)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DAYLEAF_TODAY=2026-12-18
                          DAYLEAF_REGISTRY=/nonexistent/dayleaf-cli-edition.reg "${CLI}" ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(rc "${rc}" PARENT_SCOPE)
endfunction()

if(NOT EDITION)
  set(EDITION complete)
endif()
set(names_regular "Regular Year")
set(names_leap "Leap Year")
set(names_complete "Complete")
run_cli(--version)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^dayleaf-cli 1\\.84a \\(Dayleaf: ${names_${EDITION}}\\)\n$")
  message(FATAL_ERROR "--version in the ${EDITION} edition: exit ${rc}, stdout \"${out}\"")
endif()

# Today lies in a leap cycle: refused by the regular edition, naming the date and the reason.
run_cli(lesson)
if(EDITION STREQUAL "regular")
  if(NOT rc EQUAL 3 OR NOT out STREQUAL "" OR NOT err MATCHES "2026-12-18.*leap month")
    message(FATAL_ERROR "lesson on a leap-cycle day: exit ${rc}, stdout \"${out}\", stderr ${err}")
  endif()
else()
  string(LENGTH "${out}" length)
  if(NOT rc EQUAL 0 OR length LESS 1000)
    message(FATAL_ERROR "lesson of 8 Tevet 5787 (${EDITION}): exit ${rc}, stderr ${err}")
  endif()
endif()

# 19 Kislev 5788 opens a regular cycle: its lesson, with LF line ends only; refused by leap.
run_cli(lesson 2027-12-19)
string(LENGTH "${out}" length)
if(EDITION STREQUAL "leap")
  if(NOT rc EQUAL 3 OR NOT err MATCHES "2027-12-19.*without a leap month")
    message(FATAL_ERROR "lesson of a common-cycle day (leap): exit ${rc}, stderr ${err}")
  endif()
elseif(NOT rc EQUAL 0 OR length LESS 1000 OR out MATCHES "\r")
  message(FATAL_ERROR "lesson of 19 Kislev 5788: exit ${rc}, ${length} bytes, stderr ${err}")
endif()

run_cli(lesson 2027-13-01)
if(NOT rc EQUAL 2 OR NOT err MATCHES "2027-13-01")
  message(FATAL_ERROR "lesson with a bad date: exit ${rc}, stderr ${err}")
endif()

# Every stored lesson of one set is searched; the word of the first lesson is found there first.
# The leap edition searches the leap set on a leap-cycle day: the next leap cycle opens in 5790.
# The complete edition dates each hit in today's cycle, which opened on 19 Kislev 5787.
run_cli(search beginning)
if(EDITION STREQUAL "regular")
  set(first "^19 Kislev, 5788\t2027-12-19\t0x0913\n")
elseif(EDITION STREQUAL "leap")
  set(first "^19 Kislev, 5790\t[0-9-]+\t0x1913\n")
else()
  set(first "^19 Kislev, 5787\t2026-11-29\t0x1913\tunread\n")
endif()
if(NOT rc EQUAL 0 OR NOT out MATCHES "${first}")
  message(FATAL_ERROR "search: exit ${rc}, stderr ${err}, stdout starts ${out}")
endif()

run_cli(index)
string(REGEX MATCHALL "\n" newlines "${out}")
list(LENGTH newlines lines)
if(NOT rc EQUAL 0 OR lines LESS 10)
  message(FATAL_ERROR "index: exit ${rc}, ${lines} lines, stderr ${err}")
endif()

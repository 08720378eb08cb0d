# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright The Dayleaf developers
# Runs "dayleaf-cli bookmarks" and "dayleaf-cli settings" on a hand-written hive and on a broken
# one, and checks that neither changes a file: cmake -DCLI=<dayleaf-cli> -DDIR=<scratch> -P this.
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
set(hive "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\software\\Quillmark]\n\"SurroundingGutter\"=dword:00000004\n\n[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n\"Flags\"=\"192\"\n\"Day\"=dword:000b4a80\n\"Bookmarks\"=hex:05,07,1f,08,01,17\n")
file(WRITE "${DIR}/registry.reg" "${hive}")

# Each bookmark with its lesson's range (none for a lesson the edition does not carry) and the
# next day it is read from today on: a joined day 31 on the 29th of a short Cheshvan, a leap
# lesson in the next leap cycle, a common one past the leap cycle of today.
set(range "[1-9A-Z][^\t\n]* [0-9]+:[0-9]+[^\t\n]*")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DAYLEAF_REGISTRY=${DIR}/registry.reg DAYLEAF_TODAY=2026-12-20 "${CLI}" bookmarks
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^0x0705\t5 Tishrei\t${range}\t5 Tishrei, 5789 \\(2028-09-25\\)\n0x081F\t29-30 Cheshvan\t${range}\t29 Cheshvan, 5789 \\(2028-11-18\\)\n0x1701\t1 Tishrei \\(leap cycle\\)\t(${range})?\t1 Tishrei, 5788 \\(2027-10-02\\)\n$")
  message(FATAL_ERROR "bookmarks (exit ${rc}):\n${out}${err}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env DAYLEAF_REGISTRY=${DIR}/registry.reg DAYLEAF_TODAY=2026-12-20 "${CLI}" settings
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
foreach(line "Flags +0x000000C0: scroll bar, page step a page less one row" "FontAsciiBase +97\n"
             "Day +739968 \\(8 Tevet, 5787\\)" "Bookmarks +3\n" "SurroundingGutter +4\n"
             "Opens on +739970 \\(10 Tevet, 5787\\), lesson 0x1A0A \\(today\\)")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "settings (exit ${rc}) lacks \"${line}\":\n${out}${err}")
  endif()
endforeach()
file(READ "${DIR}/registry.reg" after)
if(NOT after STREQUAL hive)
  message(FATAL_ERROR "the hive was changed:\n${after}")
endif()

# Values of other types are read as their bytes, numbers are brought into their ranges, and a
# chosen day that is no day opens on today.
set(odd "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\software\\Quillmark]\n\"SurroundingGutter\"=dword:7fffffff\n\n[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n\"FontSize\"=dword:80000000\n\"Bookmarks\"=hex(0):13,09,0a,0a,00,00\n\"Day\"=hex:37,00,34,00,30,00,33,00,33,00,36,00,00,00\n")
file(WRITE "${DIR}/registry.reg" "${odd}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DAYLEAF_REGISTRY=${DIR}/registry.reg DAYLEAF_TODAY=2026-12-20 "${CLI}" settings
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
foreach(line "FontSize +-200\n" "Day +740336 \\(21 Kislev, 5788\\)" "Bookmarks +2\n"
             "SurroundingGutter +48\n")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "other types (exit ${rc}) lack \"${line}\":\n${out}${err}")
  endif()
endforeach()
# The listing's order, which scripts may read.
string(REGEX REPLACE "([^ \n]+) [^\n]*\n" "\\1;" names "${out}")
set(order "Registry;FontName;FontSize;FontAsciiBase;SearchString;LastPosition;Flags;Day;Lesson;WindowLeft;WindowTop;WindowWidth;WindowHeight;WindowMaximized;Theme;ReadingColumn;DayBegins;Latitude;Longitude;Read;AutoReadMarks;ShowBehind;RemindAt;RemindBefore;RemindLast;Text;ParallelText;FullScreenReading;SpeechVoice;SpeechRate;SpeechVolume;Bookmarks;IgnoreActivate;FullScreen;AllowSipInHebrewSearch;MenuBarOnBottom;SurroundingGutter;Opens;")
if(NOT names STREQUAL order)
  message(FATAL_ERROR "the listing's order changed: ${names}")
endif()
file(WRITE "${DIR}/registry.reg" "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n\"Flags\"=dword:d1140044\n\"Day\"=dword:ffffffff\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DAYLEAF_REGISTRY=${DIR}/registry.reg DAYLEAF_TODAY=2026-12-20 "${CLI}" settings
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT out MATCHES "Opens on +739970 \\(10 Tevet, 5787\\), lesson 0x1A0A \\(today\\)")
  message(FATAL_ERROR "a chosen day that is no day (exit ${rc}):\n${out}${err}")
endif()

# A broken file is told about and left where it is.
file(WRITE "${DIR}/registry.reg" "not a hive\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DAYLEAF_REGISTRY=${DIR}/registry.reg "${CLI}" settings
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(GLOB left "${DIR}/*")
list(LENGTH left count)
if(NOT rc EQUAL 0 OR NOT err MATCHES "registry.reg is not a registry file" OR NOT count EQUAL 1
   OR NOT out MATCHES "Flags +0xD1140040")
  message(FATAL_ERROR "broken hive (exit ${rc}, ${count} files):\n${out}${err}")
endif()
file(REMOVE_RECURSE "${DIR}")

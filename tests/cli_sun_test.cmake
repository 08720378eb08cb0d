# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright The Dayleaf developers
# "dayleaf-cli sun" and the day rule in the other commands, with the clock set on either side of
# Jerusalem's sunset: cmake -DCLI=<dayleaf-cli> -DDIR=<scratch> -P this.
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
set(hive "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n\"DayBegins\"=\"sunset\"\n")
file(WRITE "${DIR}/registry.reg" "${hive}")

function(run out_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DAYLEAF_REGISTRY=${DIR}/registry.reg ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(${out_var} "${out}" PARENT_SCOPE)
  set(rc "${rc}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Sunset in Jerusalem on 21 June 2026 is at 19:48 (hebcal: 19:47 at 31 46' N 35 13' E).
foreach(pair "19:45;6 Tamuz, 5786" "19:50;7 Tamuz, 5786")
  list(GET pair 0 time)
  list(GET pair 1 hebrew)
  run(out TZ=Asia/Jerusalem DAYLEAF_TODAY=2026-06-21T${time} "${CLI}" date)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^${hebrew}\t")
    message(FATAL_ERROR "date at ${time} (exit ${rc}), wanted ${hebrew}:\n${out}${err}")
  endif()
endforeach()

run(out TZ=Asia/Jerusalem DAYLEAF_TODAY=2026-06-21T20:00 "${CLI}" sun)
foreach(line "Place +31.780556° N, 35.223889° E, the principal city of the time zone Asia/Jerusalem \\(named by TZ\\)\n"
             "Sunset +19:48\n" "Nightfall +20:30\n" "Now +2026-06-21 20:00 \\(DAYLEAF_TODAY\\)\n"
             "By midnight +6 Tamuz, 5786 \\(2026-06-21\\)\n" "By sunset +7 Tamuz, 5786 \\(2026-06-22\\)\n"
             "By nightfall +6 Tamuz, 5786 \\(2026-06-21\\)\n"
             "Three stars +20:22\n" "Sunset\\+42 +20:30\n" "Sunset\\+72 +21:00\n"
             "By three-stars +6 Tamuz, 5786 \\(2026-06-21\\)\n"
             "DayBegins +sunset: today is 7 Tamuz, 5786 \\(2026-06-22\\)\\. The next day begins at sunset, 19:48 on 2026-06-22\\.")
  if(NOT rc EQUAL 0 OR NOT out MATCHES "${line}")
    message(FATAL_ERROR "sun (exit ${rc}) lacks \"${line}\":\n${out}${err}")
  endif()
endforeach()

# Another date's evening; after midnight at Reykjavik; the stored place over the zone's.
run(out TZ=Asia/Jerusalem DAYLEAF_TODAY=2026-06-21T20:00 "${CLI}" sun 2026-12-21)
if(NOT out MATCHES "Date +2026-12-21\nSunset +16:39\n")
  message(FATAL_ERROR "sun for a date (exit ${rc}):\n${out}${err}")
endif()
run(out TZ=Atlantic/Reykjavik DAYLEAF_TODAY=2026-06-21T12:00 "${CLI}" sun)
if(NOT out MATCHES "Sunset +00:04 \\(2026-06-22\\)\nNightfall +none: the sun does not get 8.5° below the horizon\nThree stars +none: the sun does not get 7.083° below the horizon\nSunset\\+42 +00:46 \\(2026-06-22\\)\n")
  message(FATAL_ERROR "sun at Reykjavik (exit ${rc}):\n${out}${err}")
endif()
file(WRITE "${DIR}/registry.reg" "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n\"DayBegins\"=\"dusk\"\n\"Latitude\"=\"78.22\"\n\"Longitude\"=\"15.65\"\n")
run(out TZ=Europe/Oslo DAYLEAF_TODAY=2026-06-21T23:00 "${CLI}" sun)
foreach(line "the stored DayBegins cannot be read" "Place +78.220000° N, 15.650000° E, the stored Latitude and Longitude\n"
             "Sunset +none: the sun does not set\n"
             "By sunset +6 Tamuz, 5786 \\(2026-06-21\\) \\(The sun does not set here today: the day begins at midnight\\.\\)")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "sun at a stored polar place (exit ${rc}) lacks \"${line}\":\n${out}${err}")
  endif()
endforeach()

# Tromso: in polar night the sun does not rise; on the first day with a sunset after it, the
# day changes at that sunset. At McMurdo in June the sun stays below nightfall's depth.
file(WRITE "${DIR}/registry.reg" "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n\"DayBegins\"=\"sunset\"\n\"Latitude\"=\"69.65\"\n\"Longitude\"=\"18.96\"\n")
run(out TZ=Europe/Oslo DAYLEAF_TODAY=2026-12-21T12:00 "${CLI}" sun)
foreach(line "Sunset +none: the sun does not rise\nNightfall +14:43\n"
             "By sunset +11 Tevet, 5787 \\(2026-12-21\\) \\(The sun does not rise here today: the day begins at midnight\\.\\)")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "sun in polar night (exit ${rc}) lacks \"${line}\":\n${out}${err}")
  endif()
endforeach()
run(out TZ=Europe/Oslo DAYLEAF_TODAY=2026-01-15T16:00 "${CLI}" sun)
foreach(line "Sunset +1[0-9]:[0-9][0-9]\n" "By sunset +27 Tevet, 5786 \\(2026-01-16\\)\n"
             "DayBegins +sunset: today is 27 Tevet, 5786 \\(2026-01-16\\)\\. The next day begins at sunset, ")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "sun after polar night (exit ${rc}) lacks \"${line}\":\n${out}${err}")
  endif()
endforeach()
file(WRITE "${DIR}/registry.reg" "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n\"DayBegins\"=\"nightfall\"\n\"Latitude\"=\"-77.85\"\n\"Longitude\"=\"166.67\"\n")
run(out TZ=Antarctica/McMurdo DAYLEAF_TODAY=2026-06-21T12:00 "${CLI}" sun)
foreach(line "Sunset +none: the sun does not rise\n"
             "Nightfall +none: the sun does not rise \\(it stays more than 8.5° below the horizon\\)\n"
             "By nightfall +6 Tamuz, 5786 \\(2026-06-21\\) \\(The sun does not rise here today \\(it stays more than 8.5° below the horizon\\): the day begins at midnight\\.\\)")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "sun at McMurdo in June (exit ${rc}) lacks \"${line}\":\n${out}${err}")
  endif()
endforeach()

foreach(bad "2026-02-30" "1899-12-31" "2026-06-21 2026-06-22")
  separate_arguments(args UNIX_COMMAND "${bad}")
  run(out "${CLI}" sun ${args})
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "sun ${bad} (exit ${rc}):\n${out}${err}")
  endif()
endforeach()
file(REMOVE_RECURSE "${DIR}")

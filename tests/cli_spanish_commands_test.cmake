# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright The Dayleaf developers
# dayleaf-cli in the locale's language: its help, messages and labels in Spanish under a Spanish
# locale, English under C, and every command's --help with no line left in English.
# cmake -DCLI=<dayleaf-cli> -DDIR=<scratch> -P this file (the catalogues built beside CLI).
cmake_policy(SET CMP0007 NEW)  # an empty line stays a field of its list
cmake_policy(SET CMP0057 NEW)  # IN_LIST
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")

# Runs CLI with ARGS (a list) under LOCALE ("es" or "C") in a home of its own; sets rc, out, err.
function(run locale)
  if(locale STREQUAL "es")
    set(lang LANG=es_ES.UTF-8)
  else()
    set(lang LANG=C)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LANGUAGE --unset=LC_ALL
                          --unset=LC_MESSAGES ${lang} HOME=${DIR} XDG_CONFIG_HOME=${DIR}/config
                          XDG_DATA_HOME=${DIR}/data XDG_STATE_HOME=${DIR}/state
                          DAYLEAF_REGISTRY=${DIR}/registry.reg DAYLEAF_TODAY=2026-12-20
                          "${CLI}" ${ARGN}
                  OUTPUT_VARIABLE o ERROR_VARIABLE e RESULT_VARIABLE r)
  set(rc "${r}" PARENT_SCOPE)
  set(out "${o}" PARENT_SCOPE)
  set(err "${e}" PARENT_SCOPE)
endfunction()

# Each row runs under Spanish and then C (no ";" in a row): arguments (blank-separated) | exit
# code | stream (out or err) | Spanish (regex) | English (regex). The marks the rows make stay for the rows after them. Hebrew months as the
# Spanish text spells them.
set(rows
  "--help|0|out|^Uso: dayleaf-cli \\[OPCIÓN\\.\\.\\.\\] ORDEN.*\nÓrdenes:\n  date \\[AAAA-MM-DD \\.\\.\\.\\]   fecha hebrea|^Usage: dayleaf-cli \\[OPTION\\.\\.\\.\\] COMMAND.*\nCommands:\n  date \\[YYYY-MM-DD \\.\\.\\.\\]   Hebrew date"
  "progress --help|0|out|^Uso: dayleaf-cli progress .*\nOpciones: --help, --json, --year, --export VALOR|^Usage: dayleaf-cli progress .*\nOptions: --help, --json, --year, --export VALUE"
  "mark 2026-12-16|0|out|^6 de Tebeth de 5787\t2026-12-16\tleído\n$|^6 Tevet, 5787\t2026-12-16\tread\n$"
  "mark --skip 2026-12-17|0|out|^7 de Tebeth de 5787\t2026-12-17\tsaltado\n$|^7 Tevet, 5787\t2026-12-17\tskipped\n$"
  "progress 2026-12-20|0|out|^leídos 1 de 5 días, 2 perdidos, 1 saltados, racha 0\n8 de Tebeth de 5787\t2026-12-18\tGenesis 42|^read 1 of 5 days, 2 missed, 1 skipped, streak 0\n8 Tevet, 5787\t2026-12-18\tGenesis 42"
  "date 2026-11-10 2026-02-30|2|err|^dayleaf-cli date: «2026-02-30» no es una fecha real de la forma AAAA-MM-DD\n$|^dayleaf-cli date: \"2026-02-30\" is not a real date of the form YYYY-MM-DD\n$"
  "date 2026-11-10|0|out|^30 de Chesván de 5787\t0x081E\t739930\n$|^30 Cheshvan, 5787\t0x081E\t739930\n$"
  "lesson 2026-12-18 2026-12-19|2|err|^dayleaf-cli lesson: una fecha como mucho \\(AAAA-MM-DD\\)\n$|^dayleaf-cli lesson: one date at most \\(YYYY-MM-DD\\)\n$"
  "lesson 2026-30-18|2|err|«2026-30-18» no es una fecha real|\"2026-30-18\" is not a real date"
  "search --match-case zzqqx|1|err|^dayleaf-cli search: «zzqqx» no está en ninguna lección \\(distinguiendo mayúsculas\\)\n$|^dayleaf-cli search: \"zzqqx\" is in no lesson \\(matching case\\)\n$"
  "lesson --bogus|2|err|^dayleaf-cli lesson: opción desconocida «--bogus» \\(pruebe --help\\)\n$|^dayleaf-cli lesson: unknown option '--bogus' \\(try --help\\)\n$"
  "index|0|out|\n    1:1–2:25 +19 (de )?Chisleu\n|\n    1:1–2:25 +19 Kislev\n"
  "texts|0|out|\nrv1909  Reina-Valera 1909 \\(español\\), Dominio público[.;] módulo SWORD |\nrv1909  Reina-Valera 1909 \\(Spanish\\), Public domain. SWORD module "
  "ics --days 0|2|err|^dayleaf-cli ics: --days admite un número de días de 1 a 3660, no «0»\n$|^dayleaf-cli ics: --days takes a number of days from 1 to 3660, not \"0\"\n$"
  "settings|0|out|^Registro +[^\n]*registry.reg \\(leído\\)\n.*\nAbre en +739970 \\(10 de Tebeth de 5787\\), lección 0x1A0A \\(hoy\\)\n|^Registry +[^\n]*registry.reg \\(read\\)\n.*\nOpens on +739970 \\(10 Tevet, 5787\\), lesson 0x1A0A \\(today\\)\n"
  "frob|2|err|^dayleaf-cli: orden desconocida «frob»|^dayleaf-cli: unknown command \"frob\""
  "mark --unread --skip 2026-12-19|2|err|uso: mark .* \\(--unread y --skip no van juntos\\)\n$|usage: mark .* \\(--unread and --skip do not go together\\)\n$"
)
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 args)
  list(GET fields 1 want_rc)
  list(GET fields 2 stream)
  list(GET fields 3 spanish)
  list(GET fields 4 english)
  separate_arguments(args UNIX_COMMAND "${args}")
  foreach(locale es C)
    run(${locale} ${args})
    set(got "${${stream}}")
    if(locale STREQUAL "es")
      set(want "${spanish}")
    else()
      set(want "${english}")
    endif()
    if(NOT rc EQUAL want_rc OR NOT got MATCHES "${want}")
      message(FATAL_ERROR "${args} under ${locale}: exit ${rc} (wanted ${want_rc}), ${stream}:\n"
                          "${got}\nwanted /${want}/\n(out: ${out}err: ${err})")
    endif()
  endforeach()
endforeach()

# What programs read stays as it is, whatever the locale: --json, the Hebrew months and dates
# in English. (The iCalendar file's words are for the person reading the calendar: in their
# language.)
foreach(args "progress --json 2026-12-20" "progress --year --json 2026-12-20")
  separate_arguments(args UNIX_COMMAND "${args}")
  run(C ${args})
  string(REGEX REPLACE "DTSTAMP:[0-9TZ]+" "" english "${out}")
  run(es ${args})
  string(REGEX REPLACE "DTSTAMP:[0-9TZ]+" "" spanish "${out}")
  if(NOT rc EQUAL 0 OR NOT spanish STREQUAL english
     OR NOT spanish MATCHES "Tevet")
    message(FATAL_ERROR "${args} differs in Spanish (exit ${rc}):\n${spanish}\nfrom\n${english}")
  endif()
endforeach()

# Every line of the help and of each command's help is another in Spanish (blank ones aside).
function(compare what)
  run(C ${ARGN})
  set(english "${out}")
  run(es ${ARGN})
  set(spanish "${out}")
  string(REPLACE ";" "\\;" english "${english}")
  string(REPLACE ";" "\\;" spanish "${spanish}")
  string(REPLACE "\n" ";" english_lines "${english}")
  string(REPLACE "\n" ";" spanish_lines "${spanish}")
  list(LENGTH english_lines count)
  list(LENGTH spanish_lines spanish_count)
  if(NOT count EQUAL spanish_count OR count LESS 2)
    message(FATAL_ERROR "${what}: ${count} lines in English, ${spanish_count} in Spanish:\n"
                        "${spanish}")
  endif()
  foreach(line IN LISTS english_lines)
    if(NOT line STREQUAL "" AND line IN_LIST spanish_lines)
      message(FATAL_ERROR "${what}: a line left in English under es_ES:\n${line}")
    endif()
  endforeach()
endfunction()
compare("--help" --help)
run(C --help)
string(REGEX MATCHALL "\n  [a-z]+ " commands "${out}")
list(LENGTH commands count)
if(count LESS 10)
  message(FATAL_ERROR "too few commands found in the help:\n${out}")
endif()
foreach(command IN LISTS commands)
  string(STRIP "${command}" command)
  compare("${command} --help" ${command} --help)
endforeach()

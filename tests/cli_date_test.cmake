# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright The Dayleaf developers
# Runs "dayleaf-cli date" on a real date and a bad one: cmake -DCLI=<dayleaf-cli> -P this file.
# The last two lie far from the present, where the Hebrew months drift across civil ones.
execute_process(COMMAND "${CLI}" date 2026-12-18 2026-02-30 2007-11-10 6774-05-01 0007-08-30
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(CONCAT expected "8 Tevet, 5787\t0x1A08\t739968\n29 Cheshvan, 5768\t0x081F\t732990\n"
             "29 Adar II, 10534\t0x1D1D\t2473908\n1 Tishrei, 3768\t0x0701\t2433\n")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "unexpected output:\n${out}\nexpected:\n${expected}")
endif()
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "exit code ${rc} for a bad date, expected 2")
endif()
if(NOT err MATCHES "2026-02-30")
  message(FATAL_ERROR "the message does not name the bad date: ${err}")
endif()

execute_process(COMMAND "${CLI}" date OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^[0-9]+ [A-Za-z ]+, [0-9]+\t0x[0-9A-F][0-9A-F][0-9A-F][0-9A-F]\t[0-9]+\n$")
  message(FATAL_ERROR "today's line is malformed (exit ${rc}): ${out}")
endif()

# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright The Dayleaf developers
# The metainfo as software centres read it: appstreamcli's pedantic validation, where any
# remark (error, warning, info or pedantic) fails. The <developer> element is AppStream 1.0's;
# validators before 1.0 (Debian 12 has 0.16) do not know it yet, and only that remark is let
# through for them.
# cmake -DAPPSTREAMCLI=<appstreamcli> -DMETAINFO=<file> -P this file.
execute_process(COMMAND ${APPSTREAMCLI} --version OUTPUT_VARIABLE version)
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --pedantic ${METAINFO}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(remarks "${out}${err}")
if(version MATCHES "version: 0\\.")
  string(REGEX REPLACE "(^|\n)I: [^\n]*: unknown-tag developer(\n|$)" "\\1" remarks "${remarks}")
endif()
if(NOT rc EQUAL 0 OR remarks MATCHES "(^|\n)[EWIP]: ")
  message(FATAL_ERROR "appstreamcli validate (exit ${rc}):\n${out}${err}")
endif()

# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright The Dayleaf developers
# The newest entry of debian/changelog is a release of the project's version:
# cmake -DCHANGELOG=<debian/changelog> -DVERSION=<project version> -P this file.
file(STRINGS "${CHANGELOG}" first LIMIT_COUNT 1)
if(NOT first MATCHES "^dayleaf \\(([^)-]+)-[0-9]+\\) ")
  message(FATAL_ERROR "debian/changelog begins with no dayleaf entry: ${first}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "debian/changelog is at ${CMAKE_MATCH_1}, the project at ${VERSION}: "
                      "add a changelog entry (dch -v ${VERSION}-1)")
endif()

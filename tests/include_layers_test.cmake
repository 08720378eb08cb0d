# Fails when a file of the program includes a layer above its own: cmake -DROOT=<source dir> -P
# this file. docs/architecture.md explains the layers. PROBES ("FILE HEADER;...") adds include
# lines to the files as read, so a test can show that an upward include is caught.

# The layers, bottom up; a folder may include its own and those of lower rank only. bookmarks/
# and clipboard/ share a rank and so may not include each other. platform/headless/ is part of
# platform/. The Qt layer, on top, is platform/qt/ and every file of shell/ or dialogs/ that
# includes a Qt header, or a header of theirs that includes one of platform/qt/ (a source file
# of the core cannot include a Qt header: the core is compiled without Qt). tools/, tests/,
# bench/ and fuzz/ are not checked: they may include anything.
cmake_minimum_required(VERSION 3.22)
set(rank_platform 0)
set(rank_content 1)
set(rank_resources 2)
set(rank_calendar 3)
set(rank_textview 4)
set(rank_bookmarks 5)
set(rank_clipboard 5)
set(rank_dialogs 6)
set(rank_shell 7)
set(rank_qt 8)
set(folders platform content resources calendar textview bookmarks clipboard dialogs shell)

# Upward includes still allowed, each an exact "FILE HEADER" pair: the settings records and
# CheckedPtr still live in shell/settings.h. Empty this list when they move below calendar/; an
# entry whose include is gone fails the check too, so the list cannot outlive its reason.
set(pending
  "bookmarks/bookmarks.h shell/settings.h"
  "calendar/current_day.cpp shell/settings.h"
  "clipboard/clipboard_copy.cpp shell/settings.h"
  "dialogs/font_logic.h shell/settings.h"
  "dialogs/search_logic.h shell/settings.h"
  "dialogs/section_index_logic.h shell/settings.h"
  "dialogs/section_tree.h shell/settings.h"
  "textview/find_text.cpp shell/settings.h"
  "textview/lesson_view.h shell/settings.h"
  "textview/search.cpp shell/settings.h"
  "textview/text_window.cpp shell/settings.h"
)

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "ROOT must name the source folder")
endif()

set(files)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  list(APPEND files ${found})
endforeach()
list(SORT files)

# The include lines of every file: includes_<file> holds the quoted names, qt_<file> whether it
# includes a Qt header.
foreach(file IN LISTS files)
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  set(quoted)
  set(qt OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      list(APPEND quoted "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<Q")
      set(qt ON)
    endif()
  endforeach()
  set(includes_${file} ${quoted})
  set(qt_${file} ${qt})
endforeach()
foreach(probe IN LISTS PROBES)
  separate_arguments(pair UNIX_COMMAND "${probe}")
  list(GET pair 0 file)
  list(GET pair 1 header)
  if(header MATCHES "^<Q")
    set(qt_${file} ON)
  else()
    list(APPEND includes_${file} "${header}")
  endif()
endforeach()

# layer_of(FILE OUT): the layer FILE belongs to, or "" when its folder is none of the layers.
function(layer_of file out)
  string(REGEX MATCH "^[^/]+" top "${file}")
  set(layer "")
  if(file MATCHES "^platform/qt/")
    set(layer qt)
  elseif(DEFINED rank_${top})
    set(layer ${top})
    if(top STREQUAL "shell" OR top STREQUAL "dialogs")
      if(qt_${file})
        set(layer qt)
      endif()
      foreach(header IN LISTS includes_${file})
        if(file MATCHES "\\.h$" AND header MATCHES "^platform/qt/")
          set(layer qt)
        endif()
      endforeach()
    endif()
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

set(faults)
set(used)
foreach(file IN LISTS files)
  layer_of("${file}" layer)
  if(qt_${file} AND NOT layer STREQUAL "qt")
    list(APPEND faults "${file} includes a Qt header: the core never includes Qt")
  endif()
  foreach(header IN LISTS includes_${file})
    if(NOT header MATCHES "/")
      get_filename_component(dir "${file}" DIRECTORY)
      set(header "${dir}/${header}")
    endif()
    layer_of("${header}" target)
    if(target STREQUAL "")
      list(APPEND faults "${file} includes ${header}, which is in no layer of the program")
      continue()
    endif()
    if(target STREQUAL layer OR rank_${target} LESS rank_${layer})
      continue()
    endif()
    list(FIND pending "${file} ${header}" index)
    if(index GREATER_EQUAL 0)
      list(APPEND used "${file} ${header}")
      continue()
    endif()
    if(target STREQUAL "qt")
      set(target "the Qt layer")
    endif()
    list(APPEND faults "${file} includes ${header}: ${layer} may not include ${target}")
  endforeach()
endforeach()
foreach(entry IN LISTS pending)
  if(NOT entry IN_LIST used)
    list(APPEND faults "pending upward include \"${entry}\" no longer exists: remove it from the list")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layers (docs/architecture.md):\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "${count} files include only their own layer and those below it")

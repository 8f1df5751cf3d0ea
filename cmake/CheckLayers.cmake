# The layer order of the product (CONTRIBUTING.md, "Layers"): every folder of
# the product lies in one layer, and a file includes (quoted includes) only
# files of its own folder and of folders in lower layers. Folders of one
# layer lie side by side and include none of each other, except folders
# joined by "+", which form one unit. A folder covers its subfolders unless
# they are named themselves; every folder of app/ must be named, so that a
# new subsystem takes its place in the order before it builds.
#
#   cmake -DSOURCE_ROOT=<tree> -P cmake/CheckLayers.cmake
#
# Prints each include that goes up or sideways with the file and line that
# writes it, and each class of app/shell that is another subsystem's window
# (SHELL_FOREIGN_WORDS below), and fails; prints the number of files checked
# otherwise.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_ROOT)
  message(FATAL_ERROR "SOURCE_ROOT is not set")
endif()

# Bottom first.
set(LAYERS
  "platform"
  "platform/wx"
  "common fileinfo drivers statreport"
  "payloadreport"
  "asl"
  "asl/generator"
  "decoders"
  "hal"
  "devselect tools"
  "tools/haltest"
  "app/controls"
  "app/analysis app/descriptors app/hardware"
  "app/model"
  "app/capture"
  "app/sequencer"
  "app/projects"
  "app/exerciser"
  "app/emulation"
  "app/projects/capture"
  "app/hld app/reports"
  "app/tracedoc"
  "app/automation"
  "app/search"
  "app/render"
  "app/viewer"
  "app/sequencer/ui"
  "app/exerciser/ui"
  "app/descriptors/ui"
  "app/projects/ui"
  "app/emulation/ui app/analysis/ui app/reports/ui"
  "app/shell"
  "app")
# Folders whose every subfolder must be named in LAYERS.
set(NAMED_SUBFOLDERS app)

# The shell frames the program; the windows of the subsystems live in their
# rooms (CONTRIBUTING.md, "Rooms"). A file of app/shell that defines a class
# or struct whose name holds one of these words (as a word of the name, or
# its plural: CCurveView, CTAView, CReportsView) is refused.
set(SHELL_FOREIGN_WORDS Curve Meter Player Tallyra Emulation TA Report)
# Shell files that still define another subsystem's window and wait to
# move to its room; each is taken off the list when it moves. A file listed
# here that is gone, or that no longer defines such a class, is reported, so
# the list only shrinks. Empty: every such window has moved. (-DSHELL_WAITING=a,b
# gives another list, for the check's own test.)
if(DEFINED SHELL_WAITING)
  string(REPLACE "," ";" SHELL_WAITING "${SHELL_WAITING}")
else()
  set(SHELL_WAITING)
endif()

set(folders)
set(index 0)
foreach(layer IN LISTS LAYERS)
  string(REPLACE " " ";" units "${layer}")
  foreach(unit IN LISTS units)
    string(REPLACE "+" ";" members "${unit}")
    foreach(folder IN LISTS members)
      list(APPEND folders ${folder})
      string(MAKE_C_IDENTIFIER "${folder}" key)
      set(LAYER_OF_${key} ${index})
      set(UNIT_OF_${key} "${unit}")
    endforeach()
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()

# The named folder a path lies in (the longest named prefix); empty when none.
function(folder_of path out)
  set(best "")
  string(LENGTH "${best}" best_length)
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL folder AND length GREATER best_length)
      string(SUBSTRING "${path}/" ${length} 1 next)
      if(next STREQUAL "/")
        set(best "${folder}")
        set(best_length ${length})
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(broken 0)

foreach(parent IN LISTS NAMED_SUBFOLDERS)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${SOURCE_ROOT} ${SOURCE_ROOT}/${parent}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${SOURCE_ROOT}/${child} AND NOT child IN_LIST folders)
      message("layer rule broken: ${child} is not in the layer order of cmake/CheckLayers.cmake")
      math(EXPR broken "${broken} + 1")
    endif()
  endforeach()
endforeach()

set(checked)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${SOURCE_ROOT}/${folder})
    file(GLOB_RECURSE found RELATIVE ${SOURCE_ROOT} ${SOURCE_ROOT}/${folder}/*.h
         ${SOURCE_ROOT}/${folder}/*.cpp ${SOURCE_ROOT}/${folder}/*.c)
    list(APPEND checked ${found})
  endif()
endforeach()
list(REMOVE_DUPLICATES checked)
list(SORT checked)

foreach(file IN LISTS checked)
  folder_of("${file}" from)
  string(MAKE_C_IDENTIFIER "${from}" from_key)
  get_filename_component(beside "${file}" DIRECTORY)
  # The file's lines, with the characters that CMake's lists treat
  # specially replaced (no include path holds them), so that a line's place
  # in the list is its number.
  file(READ ${SOURCE_ROOT}/${file} text)
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" all_lines "${text}")
  set(lines)
  set(numbers)
  set(number 0)
  foreach(line IN LISTS all_lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"")
      list(APPEND lines "${line}")
      list(APPEND numbers ${number})
    endif()
  endforeach()
  set(n 0)
  foreach(line IN LISTS lines)
    list(GET numbers ${n} number)
    math(EXPR n "${n} + 1")
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" path "${line}")
    # Rooted at the tree's root, or else beside the including file.
    if(NOT EXISTS ${SOURCE_ROOT}/${path} OR IS_DIRECTORY ${SOURCE_ROOT}/${path})
      get_filename_component(path "${SOURCE_ROOT}/${beside}/${path}" ABSOLUTE)
      if(NOT EXISTS ${path} OR IS_DIRECTORY ${path})
        continue()
      endif()
      file(RELATIVE_PATH path ${SOURCE_ROOT} ${path})
    endif()
    folder_of("${path}" to)
    if(to STREQUAL from)
      continue()
    endif()
    if(to STREQUAL "")
      message("layer rule broken: ${file}:${number} -> ${path} (outside the layers of the product)")
      math(EXPR broken "${broken} + 1")
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${to}" to_key)
    if(LAYER_OF_${to_key} GREATER LAYER_OF_${from_key})
      message("layer rule broken: ${file}:${number} -> ${path} (${from} lies below ${to})")
      math(EXPR broken "${broken} + 1")
    elseif(LAYER_OF_${to_key} EQUAL LAYER_OF_${from_key} AND NOT UNIT_OF_${to_key} STREQUAL UNIT_OF_${from_key})
      message("layer rule broken: ${file}:${number} -> ${path} (${from} and ${to} lie side by side)")
      math(EXPR broken "${broken} + 1")
    endif()
  endforeach()
endforeach()

# The words of a class name: a leading C, S or I before a capital is the
# kind's prefix; a word starts at a capital after a small letter or digit,
# or at the last capital of a run followed by a small letter (QELTTallyra:
# QELT, Tallyra), and at an underscore.
function(words_of_name name out)
  string(REGEX REPLACE "^[CSI]([A-Z])" "\\1" words "${name}")
  string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1;\\2" words "${words}")
  string(REGEX REPLACE "([A-Z])([A-Z][a-z])" "\\1;\\2" words "${words}")
  string(REPLACE "_" ";" words "${words}")
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# The word of SHELL_FOREIGN_WORDS a class name holds; empty when none.
function(foreign_word_of name out)
  words_of_name("${name}" words)
  foreach(word IN LISTS words)
    foreach(foreign IN LISTS SHELL_FOREIGN_WORDS)
      if(word STREQUAL foreign OR word STREQUAL "${foreign}s")
        set(${out} "${foreign}" PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(misplaced 0)
set(waiting_seen)
foreach(file IN LISTS checked)
  if(NOT file MATCHES "^app/shell/")
    continue()
  endif()
  file(READ ${SOURCE_ROOT}/${file} text)
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" all_lines "${text}")
  set(number 0)
  foreach(line IN LISTS all_lines)
    math(EXPR number "${number} + 1")
    # A definition (class X, class X final : Y, struct X {), not a
    # declaration (class X;).
    if(NOT line MATCHES "^[ \t]*(class|struct)[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*(final)?[ \t]*([:{].*)?$")
      continue()
    endif()
    set(name "${CMAKE_MATCH_2}")
    foreign_word_of("${name}" word)
    if(word STREQUAL "")
      continue()
    endif()
    if(file IN_LIST SHELL_WAITING)
      list(APPEND waiting_seen ${file})
      continue()
    endif()
    message("room rule broken: ${file}:${number} defines ${name}, a window of another subsystem (${word}), which lives in its room, not in app/shell")
    math(EXPR misplaced "${misplaced} + 1")
  endforeach()
endforeach()
foreach(file IN LISTS SHELL_WAITING)
  if(NOT file IN_LIST waiting_seen)
    message("room rule broken: ${file} is listed as waiting to move out of app/shell but defines no window of another subsystem there; take it off SHELL_WAITING")
    math(EXPR misplaced "${misplaced} + 1")
  endif()
endforeach()

list(LENGTH checked count)
set(failures)
if(broken GREATER 0)
  list(APPEND failures "${broken} breaks of the layer order among ${count} files (see CONTRIBUTING.md, Layers)")
endif()
if(misplaced GREATER 0)
  list(APPEND failures "${misplaced} breaks of the shell's room (see CONTRIBUTING.md, Rooms)")
endif()
if(failures)
  list(JOIN failures "; " failures)
  message(FATAL_ERROR "${failures}")
endif()
message("layer order holds for ${count} files, and app/shell defines no other subsystem's window")

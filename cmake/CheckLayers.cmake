# The layer rule of app/ (CONTRIBUTING.md): no file of the folders below the
# shell reaches the application object, the wx application or the main
# frame through its includes, directly or through other headers of the
# tree. The folders are app/model, app/capture, app/tracedoc, app/hardware,
# app/render and app/search, and the settings and program classes of
# app/projects (files whose names hold "Settings" or "Program").
#
#   cmake -DSOURCE_ROOT=<tree> -P cmake/CheckLayers.cmake
#
# Prints each file that breaks the rule with the chain of includes that
# reaches the header, and fails; prints the number of files checked
# otherwise.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_ROOT)
  message(FATAL_ERROR "SOURCE_ROOT is not set")
endif()

set(FORBIDDEN app/shell/OstrelvaApp.h app/shell/GuiApp.h app/shell/MainFrame.h)

set(checked)
foreach(folder app/model app/capture app/tracedoc app/hardware app/render app/search)
  file(GLOB_RECURSE found RELATIVE ${SOURCE_ROOT} ${SOURCE_ROOT}/${folder}/*.h ${SOURCE_ROOT}/${folder}/*.cpp)
  list(APPEND checked ${found})
endforeach()
file(GLOB found RELATIVE ${SOURCE_ROOT} ${SOURCE_ROOT}/app/projects/*Settings*.h
     ${SOURCE_ROOT}/app/projects/*Settings*.cpp ${SOURCE_ROOT}/app/projects/*Program*.h
     ${SOURCE_ROOT}/app/projects/*Program*.cpp)
list(APPEND checked ${found})
list(SORT checked)

# The files of the tree a file includes: quoted includes, rooted at the
# tree's root, as the code writes them.
function(includes_of file out)
  file(STRINGS ${SOURCE_ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(result)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" path "${line}")
    if(EXISTS ${SOURCE_ROOT}/${path} AND NOT IS_DIRECTORY ${SOURCE_ROOT}/${path})
      list(APPEND result ${path})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The chain of includes by which a file reaches a forbidden header, empty
# when it reaches none. Each file is walked once; a file met again while
# its own walk is under way counts as reaching nothing.
function(chain_of file out)
  string(MAKE_C_IDENTIFIER "${file}" key)
  get_property(known GLOBAL PROPERTY LAYER_CHAIN_${key} SET)
  if(known)
    get_property(value GLOBAL PROPERTY LAYER_CHAIN_${key})
    set(${out} "${value}" PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY LAYER_CHAIN_${key} "")
  set(chain "")
  if(file IN_LIST FORBIDDEN)
    set(chain "${file}")
  else()
    includes_of(${file} included)
    foreach(next IN LISTS included)
      chain_of(${next} rest)
      if(rest)
        set(chain "${file} -> ${rest}")
        break()
      endif()
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY LAYER_CHAIN_${key} "${chain}")
  set(${out} "${chain}" PARENT_SCOPE)
endfunction()

set(broken 0)
foreach(file IN LISTS checked)
  chain_of(${file} chain)
  if(chain)
    message("layer rule broken: ${chain}")
    math(EXPR broken "${broken} + 1")
  endif()
endforeach()

list(LENGTH checked count)
if(broken GREATER 0)
  message(FATAL_ERROR "${broken} of ${count} files below the shell reach the application object, "
                      "the wx application or the main frame (see CONTRIBUTING.md, Layers)")
endif()
message("layer rule holds for ${count} files")

# Helpers shared by every folder of the source tree.

# The source root is the include root: code includes "platform/...",
# "common/...", "app/model/..." and so on.
set(OSTRELVA_INCLUDE_ROOT ${CMAKE_SOURCE_DIR})

# Link options of the libraries loaded by name at run time: they stay loaded
# (nodelete) and leave no symbol unresolved, except in clang's sanitizer and
# fuzz builds, whose runtimes only executables carry: there the program that
# loads a library supplies them.
set(OSTRELVA_MODULE_LINK_OPTIONS -Wl,-z,nodelete)
if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (OSTRELVA_SANITIZE OR OSTRELVA_SANITIZE_THREAD OR OSTRELVA_FUZZ)))
  list(APPEND OSTRELVA_MODULE_LINK_OPTIONS -Wl,--no-undefined)
endif()

# ost_add_subsystem(<name> [LIBS ...])
# A subsystem of the main program (app/<name>/, every *.cpp of the folder):
# the object library ost_<name>. The objects of every subsystem go into one
# shared library, ostrelva_core (app/CMakeLists.txt), which the program and
# the tests link: a lower subsystem calls up through interfaces that a higher
# one implements (CONTRIBUTING.md, Layers), and a shared library, unlike a
# static one, registers every run-time class when it loads even when nothing
# refers to the class by name.
function(ost_add_subsystem name)
  cmake_parse_arguments(S "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(ost_${name} OBJECT ${sources})
  target_include_directories(ost_${name} PUBLIC ${OSTRELVA_INCLUDE_ROOT})
  target_link_libraries(ost_${name} PUBLIC ${S_LIBS})
  set_property(GLOBAL APPEND PROPERTY OSTRELVA_SUBSYSTEMS ost_${name})
endfunction()

# ost_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [GUI] [OWN_MAIN])
# One test program per folder of tests/, registered with CTest as a whole.
# GUI tests carry the label "gui" and need a display (the test command
# runs everything under xvfb-run); they take turns on the display, since
# they read back what they drew from the screen. OWN_MAIN: the program has
# its own main() (GUI tests that run inside the toolkit's event loop).
function(ost_add_test name)
  cmake_parse_arguments(T "GUI;OWN_MAIN" "" "SOURCES;LIBS;LABELS" ${ARGN})
  # Test programs started by hand find the tree's data folders too.
  if(NOT TARGET ost_test_data_defaults)
    add_library(ost_test_data_defaults OBJECT ${CMAKE_SOURCE_DIR}/tests/support/TestDataDefaults.cpp)
    target_compile_definitions(ost_test_data_defaults PRIVATE
      OSTRELVA_TEST_DATA_DEFAULT="${CMAKE_SOURCE_DIR}/tests/data"
      OSTRELVA_RESOURCES_DEFAULT="${CMAKE_SOURCE_DIR}/resources")
  endif()
  add_executable(${name} ${T_SOURCES} $<TARGET_OBJECTS:ost_test_data_defaults>)
  if(T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${OSTRELVA_INCLUDE_ROOT} ${CMAKE_SOURCE_DIR}/tests)
  set(labels ${T_LABELS})
  set(env "OSTRELVA_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;OSTRELVA_RESOURCES=${CMAKE_SOURCE_DIR}/resources")
  if(OSTRELVA_SANITIZE)
    list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp")
  endif()
  if(T_GUI)
    # GUI tests read the screen back through GDK.
    target_link_libraries(${name} PRIVATE PkgConfig::GTK3)
    list(APPEND labels gui)
    # GTK criticals fail the test; no accessibility bus under xvfb.
    list(APPEND env "G_DEBUG=fatal-criticals" "NO_AT_BRIDGE=1" "GDK_BACKEND=x11")
  else()
    list(APPEND labels unit)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    ENVIRONMENT "${env}"
    TIMEOUT 600)
  if(T_GUI)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK display)
  endif()
endfunction()

# ost_add_folder_tests(<name> <folder under tests/> [LIBS ...] [GUI] [OWN_MAIN])
# The test program of one folder of tests/: every *.cpp in it. Nothing is
# added while the folder has no test yet.
function(ost_add_folder_tests name folder)
  cmake_parse_arguments(F "GUI;OWN_MAIN" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(flags)
  if(F_GUI)
    list(APPEND flags GUI)
  endif()
  if(F_OWN_MAIN)
    list(APPEND flags OWN_MAIN)
  endif()
  ost_add_test(${name} ${flags} SOURCES ${sources} LIBS ${F_LIBS})
endfunction()

# ost_add_folder_sources(<program> <folder under tests/>)
# The tests of a folder of tests/ that mirrors a source folder without a
# program of its own (a subsystem's ui/ folder, the common controls): every
# *.cpp in it joins an existing program, so that moving a class between
# folders moves its tests without adding a program to the suite.
function(ost_add_folder_sources program folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(sources)
    target_sources(${program} PRIVATE ${sources})
  endif()
endfunction()

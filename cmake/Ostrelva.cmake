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

# Build speed (CONTRIBUTING.md, "Keeping CI inside its budget").
# Precompiled headers with GCC (CI's compiler); clang refuses a precompiled
# header whose user has one option more, so its builds parse the headers.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ost_pch_default ON)
else()
  set(ost_pch_default OFF)
endif()
option(OSTRELVA_PCH "Precompile the outside headers of the libraries and tests" ${ost_pch_default})
option(OSTRELVA_UNITY "Compile the files of every library and program in batches" ON)
set(OSTRELVA_UNITY_BATCH 8 CACHE STRING "Library files compiled together in one unit")
option(OSTRELVA_TEST_UNITY "Compile each test program's files in batches" ON)
set(OSTRELVA_TEST_UNITY_BATCH 8 CACHE STRING "Test files compiled together in one unit")
# Test programs are compiled with -O1 in optimised builds: GCC spends much
# longer on GoogleTest's expanded macros and tables at -O2 (a decoder test
# unit: 101 s at -O2, 13 s at -O1) and the tests run no faster for it. The
# product and the benchmarks keep the build type's flags.
set(OSTRELVA_TEST_OPTIMIZE "-O1" CACHE STRING "Optimisation of the test programs in optimised builds (empty: the build type's)")
set(ost_test_optimize)
if(OSTRELVA_TEST_OPTIMIZE AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(ost_test_optimize ${OSTRELVA_TEST_OPTIMIZE})
endif()

# ost_unity_alone(<file>...)
# Files of the calling folder compiled each on its own, outside the batches
# (OSTRELVA_UNITY): names they keep to themselves clash with those of other
# files of their library. Call it in the folder that makes the library, with
# paths relative to it. Prefer names that differ (CONTRIBUTING.md).
function(ost_unity_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# ost_precompile(<target> <kind>)
# Gives <target> the precompiled outside headers of <kind> (cmake/pch/):
# "product" for the libraries that link the toolkit, "test" for test
# programs that link it, "plain_test" for the others. One small target per
# kind owns the precompiled header, compiled with the flags of its users, and
# every user reuses it, so it is built once per build. The compiler takes a
# precompiled header only where every macro defined on the command line when
# it was made is defined alike: owners define none of their own.
function(ost_precompile target kind)
  if(NOT OSTRELVA_PCH)
    return()
  endif()
  set(owner ost_pch_${kind})
  if(NOT TARGET ${owner})
    if(kind STREQUAL "product")
      add_library(${owner} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/PchOwner.cpp)
      target_link_libraries(${owner} PRIVATE ost_wx)
      set(header ProductPch.h)
    else()
      # An executable, as the test programs are (the same code model).
      add_executable(${owner} ${CMAKE_SOURCE_DIR}/cmake/pch/PchOwnerMain.cpp)
      # Made with the test programs' own optimisation, as the compiler
      # takes a precompiled header only with matching options.
      target_compile_options(${owner} PRIVATE ${ost_test_optimize})
      if(kind STREQUAL "test")
        target_link_libraries(${owner} PRIVATE ost_wx GTest::gtest PkgConfig::GTK3)
        set(header TestPch.h)
      else()
        target_link_libraries(${owner} PRIVATE GTest::gtest)
        set(header PlainTestPch.h)
      endif()
    endif()
    # Named by its path under the tree, not by where the clone lies, so
    # that another clone's build finds this one's in the compiler cache.
    target_precompile_headers(${owner} PRIVATE "\"cmake/pch/${header}\"")
    ost_include_from_root(${owner})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
  ost_include_from_root(${target})
endfunction()

# ost_include_from_root(<target>)
# Quoted includes of <target> are looked up under the source root first
# ("cmake/pch/...", the sources a unity batch includes).
function(ost_include_from_root target)
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(NOT options OR NOT "-iquote${CMAKE_SOURCE_DIR}" IN_LIST options)
    target_compile_options(${target} PRIVATE "-iquote${CMAKE_SOURCE_DIR}")
  endif()
endfunction()

# ost_unity_batches()
# The batches of OSTRELVA_UNITY and OSTRELVA_TEST_UNITY. CMake's own unity
# build writes each batch with the absolute paths of its files, so no batch
# of one clone is the same text as another's: the compiler cache then
# preprocesses every batch again to match it, and cannot match one whose
# __FILE__ names the clone. Here every target that asks for batches
# (UNITY_BUILD, UNITY_BUILD_BATCH_SIZE) gets them written by its files'
# paths under the tree instead, in the order of its sources; a file stays
# alone when it carries options of its own or SKIP_UNITY_BUILD_INCLUSION
# (ost_unity_alone). Called once, at the end of the top CMakeLists, when
# every folder has made its targets.
function(ost_unity_batches)
  ost_targets_under(targets ${CMAKE_SOURCE_DIR})
  foreach(target IN LISTS targets)
    ost_unity_batches_of(${target})
  endforeach()
endfunction()

function(ost_targets_under out folder)
  get_property(found DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS below)
    ost_targets_under(more ${sub})
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(ost_unity_batches_of target)
  get_target_property(unity ${target} UNITY_BUILD)
  get_target_property(type ${target} TYPE)
  if(NOT unity OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  get_target_property(binary ${target} BINARY_DIR)
  set(alone)
  set(batched)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      list(APPEND alone ${source})
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${path} NORMALIZE in_tree)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} NORMALIZE in_build)
    set(own FALSE)
    foreach(property SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY GENERATED COMPILE_OPTIONS COMPILE_DEFINITIONS
                     COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(own TRUE)
      endif()
    endforeach()
    if(NOT path MATCHES "\\.(cpp|cc|cxx)$" OR NOT in_tree OR in_build OR own)
      list(APPEND alone ${source})
    else()
      list(APPEND batched ${path})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  if(NOT size OR size LESS 1)
    set(size ${count})
  endif()
  set(units)
  set(number 0)
  while(batched)
    set(text "/* generated by cmake/Ostrelva.cmake (ost_unity_batches) */\n")
    foreach(index RANGE 1 ${size})
      if(NOT batched)
        break()
      endif()
      list(POP_FRONT batched path)
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
      string(APPEND text "#include \"${relative}\"\n")
    endforeach()
    set(unit ${binary}/ost_unity/${target}/unity_${number}.cxx)
    # Written only when it changes, so a new configure rebuilds nothing.
    set(old "")
    if(EXISTS ${unit})
      file(READ ${unit} old)
    endif()
    if(NOT old STREQUAL text)
      file(WRITE ${unit} "${text}")
    endif()
    list(APPEND units ${unit})
    math(EXPR number "${number} + 1")
  endwhile()
  set_property(TARGET ${target} PROPERTY SOURCES ${alone} ${units})
  ost_include_from_root(${target})
endfunction()

# ost_links_toolkit(<out> <library>...)
# Whether any of the libraries, or what they pass on to their users in turn,
# is the toolkit.
function(ost_links_toolkit out)
  set(seen)
  set(todo ${ARGN})
  set(found FALSE)
  while(todo)
    list(POP_FRONT todo lib)
    if(lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib STREQUAL "ost_wx")
      set(found TRUE)
      break()
    endif()
    # What a library links privately does not reach its users' compiles.
    get_target_property(more ${lib} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND todo ${more})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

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
  ost_precompile(ost_${name} product)
  set_property(GLOBAL APPEND PROPERTY OSTRELVA_SUBSYSTEMS ost_${name})
endfunction()

# ost_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [GUI] [OWN_MAIN] [SHARDS <n>])
# One test program per folder of tests/, registered with CTest as a whole.
# GUI tests carry the label "gui" and run on an X server of their own
# (tests/scripts/with_own_display.sh), so CTest runs them side by side with
# each other and with the rest. OWN_MAIN: the program has its own main() (GUI
# tests that run inside the toolkit's event loop). SHARDS: the program's tests
# are dealt out to <n> CTest tests (<name>_1 to <name>_<n>) that run side by
# side; a program's tests never rely on each other's order.
# The program's files are compiled in batches of OSTRELVA_TEST_UNITY_BATCH
# (one unit each): names a test file keeps to itself (anonymous namespaces,
# static functions) must differ from those of the other files of its folder.
function(ost_add_test name)
  cmake_parse_arguments(T "GUI;OWN_MAIN" "SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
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
  target_compile_options(${name} PRIVATE ${ost_test_optimize})
  if(T_GUI)
    # GUI tests read the screen back through GDK.
    target_link_libraries(${name} PRIVATE PkgConfig::GTK3)
  endif()
  ost_links_toolkit(with_toolkit ${T_LIBS})
  if(T_GUI OR with_toolkit)
    ost_precompile(${name} test)
  else()
    ost_precompile(${name} plain_test)
  endif()
  if(OSTRELVA_TEST_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${OSTRELVA_TEST_UNITY_BATCH})
    # GCC takes the batched files for headers and warns of every fixture in
    # an anonymous namespace that a test derives from.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  set(labels ${T_LABELS})
  # A program of the suite that a test starts (the main program, brenlow)
  # ends with a report on a failed toolkit assertion instead of waiting in
  # the toolkit's box (platform/wx/AssertReport.h); the test programs
  # themselves fail the running test (tests/support/WxTestSupport.h).
  set(env "OSTRELVA_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;OSTRELVA_RESOURCES=${CMAKE_SOURCE_DIR}/resources;OSTRELVA_ASSERT_EXIT=1")
  if(OSTRELVA_SANITIZE)
    list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp")
  endif()
  if(T_GUI)
    list(APPEND labels gui)
    # GTK criticals fail the test; no accessibility bus under xvfb.
    list(APPEND env "G_DEBUG=fatal-criticals" "NO_AT_BRIDGE=1" "GDK_BACKEND=x11")
    set(command sh ${CMAKE_SOURCE_DIR}/tests/scripts/with_own_display.sh $<TARGET_FILE:${name}>)
  else()
    list(APPEND labels unit)
    set(command ${name})
  endif()
  if(T_SHARDS)
    math(EXPR last "${T_SHARDS} - 1")
    foreach(index RANGE ${last})
      math(EXPR number "${index} + 1")
      add_test(NAME ${name}_${number} COMMAND ${command} --gtest_brief=1)
      set_tests_properties(${name}_${number} PROPERTIES
        LABELS "${labels}"
        ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${index}"
        TIMEOUT 600)
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${command} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES
      LABELS "${labels}"
      ENVIRONMENT "${env}"
      TIMEOUT 600)
  endif()
  # GUI tests are the long ones: CTest starts them first (it runs the
  # tests of higher cost first until it has timings of its own).
  if(T_GUI)
    if(T_SHARDS)
      foreach(number RANGE 1 ${T_SHARDS})
        set_tests_properties(${name}_${number} PROPERTIES COST 100)
      endforeach()
    else()
      set_tests_properties(${name} PROPERTIES COST 100)
    endif()
  endif()
  # What the program's own tests (shards, filters) are started with.
  set_target_properties(${name} PROPERTIES OST_TEST_ENVIRONMENT "${env}" OST_TEST_LABELS "${labels}")
endfunction()

# ost_add_gui_test_run(<test name> <program> <argument>...)
# A further CTest test of a GUI test program (a filter of its tests, or the
# program under a window manager), on an X server of its own and with the
# program's environment.
function(ost_add_gui_test_run test program)
  add_test(NAME ${test} COMMAND sh ${CMAKE_SOURCE_DIR}/tests/scripts/with_own_display.sh ${ARGN})
  get_target_property(env ${program} OST_TEST_ENVIRONMENT)
  set_tests_properties(${test} PROPERTIES LABELS gui ENVIRONMENT "${env}" TIMEOUT 600 COST 100)
endfunction()

# ost_add_folder_tests(<name> <folder under tests/> [LIBS ...] [GUI] [OWN_MAIN])
# The test program of one folder of tests/: every *.cpp in it. Nothing is
# added while the folder has no test yet.
function(ost_add_folder_tests name folder)
  cmake_parse_arguments(F "GUI;OWN_MAIN" "SHARDS" "LIBS" ${ARGN})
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
  if(F_SHARDS)
    list(APPEND flags SHARDS ${F_SHARDS})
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

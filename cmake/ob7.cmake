# Helpers shared by every subsystem's CMakeLists.txt.

# Build time. Every source file parsed the same standard headers again: the subsystems'
# files share one precompiled header of them (ob7_std_pch), the tests another with
# GoogleTest (ob7_test_pch). -DOB7_PCH=OFF compiles without them.
option(OB7_PCH "Precompile the standard and GoogleTest headers" ON)
if(OB7_PCH AND NOT TARGET ob7_std_pch)
  set(OB7_STD_HEADERS <algorithm> <array> <cctype> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
      <functional> <map> <memory> <string> <string_view> <utility> <vector>)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/ob7_pch.cpp
       CONTENT "// The translation unit that carries a precompiled header.\n")
  add_library(ob7_std_pch OBJECT ${CMAKE_BINARY_DIR}/ob7_pch.cpp)
  target_precompile_headers(ob7_std_pch PRIVATE ${OB7_STD_HEADERS})
endif()

# ob7_library(<name> [UNITY] SOURCES ... [DEPS ...])
# One static library per subsystem; its headers are reached from src/ ("foundation/x.h").
# UNITY: its files compile in groups, as the tests' do (see ob7_unity below). The window,
# dialog, plot, file and library layers take it: each of their files parsed much the same
# headers as its neighbours, half of its compile time. The simulator's libraries (engine,
# devices, analyses, expressions, deck reading and compiling) keep one unit a file, so that
# the code a run executes is built as measured.
function(ob7_library name)
  cmake_parse_arguments(A "UNITY" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  if(OB7_PCH)
    target_precompile_headers(${name} REUSE_FROM ob7_std_pch)
  endif()
  if(A_UNITY AND OB7_UNITY_LIBRARIES)
    ob7_unity(${name} ${CMAKE_SOURCE_DIR}/src OB7_UNITY_SOLO_SOURCES ${OB7_UNITY_LIBRARY_BATCH} ${A_SOURCES})
  endif()
endfunction()

# The tests compile their files in groups (CMake's unity build): each test file alone
# parsed GoogleTest and the program's headers and compiled their inline code again, most
# of a clean build. Sixty a group: each group parses them once more. A file that cannot
# share a unit with the others of its program is listed in unity_solo_tests.cmake;
# scripts/unity-clash-check lists the file-scope names two files of one target share.
# -DOB7_UNITY_TESTS=OFF compiles them one by one.
option(OB7_UNITY_TESTS "Compile each test program's files in groups" ON)
set(OB7_UNITY_TEST_BATCH 60 CACHE STRING "Test files a unit of the tests' unity build")
option(OB7_UNITY_LIBRARIES "Compile the files of a library marked UNITY in groups" ON)
set(OB7_UNITY_LIBRARY_BATCH 40 CACHE STRING "Source files a unit of a library's unity build")
# GCC takes the files a unity unit includes for headers, and warns (-Wsubobject-linkage) of
# each class that has a member of a type from the file's unnamed namespace. Each file is its
# own unit in the source, so in a unity unit the warning is a false alarm.
set(OB7_UNITY_QUIET_SUBOBJECT_LINKAGE
  "#if defined(__GNUC__) && !defined(__clang__)\n#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"\n#endif")
include(${CMAKE_CURRENT_LIST_DIR}/unity_solo_tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/unity_solo_sources.cmake)

# ob7_unity(<target> <base folder> <solo list variable> <batch> <sources>...)
# The target's files compile in groups of <batch>; a file whose path from <base folder> is in
# the solo list compiles alone.
function(ob7_unity target base solo batch)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch}
                        UNITY_BUILD_CODE_BEFORE_INCLUDE "${OB7_UNITY_QUIET_SUBOBJECT_LINKAGE}")
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH path ${base} ${path})
    if(path IN_LIST ${solo})
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
# The test and bench programs link with lld where it is installed: the default linker took
# seconds for each program's debug information. The programs keep the default linker, whose
# layout the hot-text order of ob7demo was measured with.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" OB7_HAVE_LLD)

# The test and bench programs' own code carries line tables only (-g1): full debug
# information of their GoogleTest expansions was a third of a clean build's compile time,
# and a failing test is found by its file and line. The program's libraries keep -g.
set(OB7_TEST_DEBUG_INFO $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
# The test programs' own code is optimised lightly (-O1): their GoogleTest expansions took
# a third longer to compile at -O2, and a test's run time is spent in the libraries, which
# keep the configuration's flags. Their precompiled header is built the same way.
set(OB7_TEST_OPTIMIZATION $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O1>)

# ob7_program_runtime(<target>): a program carries the C++ runtime it uses. Loading the
# shared one costs a start-up more than a small run's analysis (mapping and binding
# libstdc++); a batch that never draws then loads no C++ library at all. The Qt module,
# when a program loads it, brings the shared runtime for Qt: the two meet only in
# ob7_platform's plain calls and records, with malloc beneath both.
function(ob7_program_runtime target)
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
endfunction()

# ob7_test(<name> LABEL <subsystem> [UNITY_BATCH <n>] SOURCES ... [DEPS ...])
# A GoogleTest executable whose tests carry the subsystem's CTest label. Tests run
# with a temporary program folder and the offscreen Qt platform, never a display, and
# keep their user settings and documents in the build folder, never the user's own.
# UNITY_BATCH: the program's files a group, where fewer of them share a unit cleanly.
function(ob7_test name)
  cmake_parse_arguments(A "" "LABEL;UNITY_BATCH" "SOURCES;DEPS" ${ARGN})
  if(NOT A_UNITY_BATCH)
    set(A_UNITY_BATCH ${OB7_UNITY_TEST_BATCH})
  endif()
  if(NOT A_SOURCES)
    return()  # a test folder whose first test file has not landed yet
  endif()
  if(OB7_PCH AND NOT TARGET ob7_test_pch)
    add_library(ob7_test_pch OBJECT ${CMAKE_BINARY_DIR}/ob7_pch.cpp)
    target_link_libraries(ob7_test_pch PRIVATE GTest::gtest)
    target_compile_options(ob7_test_pch PRIVATE ${OB7_TEST_DEBUG_INFO} ${OB7_TEST_OPTIMIZATION})
    target_precompile_headers(ob7_test_pch PRIVATE <gtest/gtest.h> ${OB7_STD_HEADERS}
                              <filesystem> <fstream> <sstream>)
  endif()
  if(NOT TARGET ob7_test_environment)
    add_library(ob7_test_environment OBJECT ${CMAKE_SOURCE_DIR}/tests/test_environment.cpp)
    target_compile_options(ob7_test_environment PRIVATE ${OB7_TEST_DEBUG_INFO} ${OB7_TEST_OPTIMIZATION})
    target_compile_definitions(ob7_test_environment PRIVATE
      OB7_TEST_DATA_FOLDER="${CMAKE_SOURCE_DIR}/tests/data"
      OB7_DATA_FOLDER="${OB7_DATA_OUTPUT_DIR}"
      OB7_TEST_USER_FOLDER="${CMAKE_BINARY_DIR}/tests/user"
      OB7_TEST_DOCUMENTS_FOLDER="${CMAKE_BINARY_DIR}/tests")
  endif()
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} ob7_test_environment GTest::gtest GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${OB7_TEST_DEBUG_INFO} ${OB7_TEST_OPTIMIZATION})
  if(OB7_PCH)
    target_precompile_headers(${name} REUSE_FROM ob7_test_pch)
  endif()
  if(OB7_UNITY_TESTS)
    ob7_unity(${name} ${CMAKE_SOURCE_DIR}/tests OB7_UNITY_SOLO_TESTS ${A_UNITY_BATCH} ${A_SOURCES})
  endif()
  if(OB7_HAVE_LLD)
    target_link_options(${name} PRIVATE -fuse-ld=lld)
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS ${A_LABEL} DISCOVERY_TIMEOUT 60)
  # The environment is set by a script that ctest runs after the discovered tests are
  # declared: passed through gtest_discover_tests, a list value keeps only its first entry.
  set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${env_script}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;"
    "OB7_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;OB7_DATA_DIR=${OB7_DATA_OUTPUT_DIR};"
    "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/tests/user;XDG_DOCUMENTS_DIR=${CMAKE_BINARY_DIR}/tests\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
endfunction()

# ob7_bench(<name> SOURCES ... [DEPS ...]): a Google Benchmark program under bench/.
function(ob7_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  target_compile_options(${name} PRIVATE ${OB7_TEST_DEBUG_INFO})
  if(OB7_HAVE_LLD)
    target_link_options(${name} PRIVATE -fuse-ld=lld)
  endif()
endfunction()

# Helpers that declare one static library per subsystem folder and one test program per folder.

# zr_module(folder DEPS targets... EXCLUDE files...): library zr_<folder> from every .cpp in the
# folder but the excluded ones (the game's entry point, main.cpp, is always left out). Includes
# are written from the source root, as in #include "core/mem.h".
set(ZR_GAME_LIBS "" CACHE INTERNAL "")
function(zr_module folder)
  cmake_parse_arguments(M "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  foreach(excluded ${M_EXCLUDE})
    list(REMOVE_ITEM srcs "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_library(zr_${folder} STATIC ${srcs})
  target_include_directories(zr_${folder} PUBLIC ${PROJECT_SOURCE_DIR} ${ZR_GENERATED_DIR})
  target_link_libraries(zr_${folder} PUBLIC ${M_DEPS})
  set(ZR_GAME_LIBS ${ZR_GAME_LIBS} zr_${folder} CACHE INTERNAL "")
endfunction()

# zr_game_libs: every subsystem library as one link group, since the subsystems call each other.
function(zr_link_group)
  list(JOIN ZR_GAME_LIBS "," group)
  add_library(zr_game_libs INTERFACE)
  target_link_libraries(zr_game_libs INTERFACE "$<LINK_GROUP:RESCAN,${group}>")
endfunction()

# The environment every test runs in, so that a bare ctest behaves as tools/test.sh does. Tests
# run through this wrapper (their CROSSCOMPILING_EMULATOR), which sets it and execs the test.
# The software renderer draws in the game's own thread (LP_NUM_THREADS=0): the tests run side by
# side on every core already, and its helper threads made every buffer it unmaps cost each core a
# page-table flush. The renderer allocates and frees megabytes a frame, so the address sanitizer
# keeps 64 MB of freed memory in quarantine rather than 256 (it recycles within a frame or two
# either way) and keeps the memory it has rather than handing it back to the system and mapping
# it again. Together they cut a run of the game by a fifth to a third; every check stays on.
set(ZR_TEST_ENV
  "SDL_VIDEODRIVER=x11"
  "LIBGL_ALWAYS_SOFTWARE=1"
  "LP_NUM_THREADS=0"
  "ASAN_OPTIONS=quarantine_size_mb=64:allocator_release_to_os_interval_ms=-1"
  "SDL_AUDIODRIVER=dummy"
  "UBSAN_OPTIONS=print_stacktrace=1"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:use_tls=0"
  "ZR_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
  "ZR_BINARY_DIR=${PROJECT_BINARY_DIR}")
set(ZR_TEST_WRAPPER "${PROJECT_BINARY_DIR}/zr-test-env")
set(wrapper_text "#!/bin/sh\n# Runs a test in the test environment.\n")
foreach(assignment ${ZR_TEST_ENV})
  string(APPEND wrapper_text "export '${assignment}'\n")
endforeach()
string(APPEND wrapper_text "exec \"$@\"\n")
file(GENERATE OUTPUT "${ZR_TEST_WRAPPER}" CONTENT "${wrapper_text}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)

# zr_test_program(folder LIBS targets... [COST seconds]): test_<folder> from tests/<folder>/*.cpp,
# each TEST a ctest test of its own (one process per test), labelled with the folder's name. COST
# guesses the seconds of a test that tests/test-times.txt does not list yet, so that a parallel
# run starts the slow programs' new tests early rather than leaving them for its end; once the
# tests have run, ctest goes by their measured times.
function(zr_test_program folder)
  cmake_parse_arguments(T "" "COST" "LIBS" ${ARGN})
  if(NOT T_COST)
    set(T_COST 0)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${folder} ${srcs})
  target_link_libraries(test_${folder} PRIVATE zr_test_support zr_game_libs ${T_LIBS}
                        GTest::gtest GTest::gtest_main)
  # A test program's own code builds unoptimised, with GoogleTest's header precompiled: it builds
  # in under half the time, and the tests spend their time in the game's code, which keeps its
  # optimisation.
  target_compile_options(test_${folder} PRIVATE -O0)
  target_precompile_headers(test_${folder} PRIVATE <gtest/gtest.h>)
  set_target_properties(test_${folder} PROPERTIES CROSSCOMPILING_EMULATOR "${ZR_TEST_WRAPPER}")
  # A value-parameterized test's name leaves out the printed value (NO_PRETTY_VALUES): with it the
  # name held spaces and ctest could not keep the test's time.
  gtest_discover_tests(test_${folder}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${folder} TIMEOUT 300 COST ${T_COST})
endfunction()

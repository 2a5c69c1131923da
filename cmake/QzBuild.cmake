# Shared build helpers: deliverables, tests, fuzzers and benchmarks.
include_guard(GLOBAL)

add_compile_options(-Wall -Wextra)

# QZ_FUZZ builds every object with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's
# coverage hooks; the fuzz targets link libFuzzer's driver and, with QZ_TESTS on too, the
# GoogleTest suites link the very same objects. QZ_SANITIZE alone is the GCC form of the same
# sanitizers without fuzzers.
set(QZ_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if(QZ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QZ_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link ${QZ_SAN_FLAGS})
  add_link_options(-fsanitize=address,undefined)
elseif(QZ_SANITIZE)
  add_compile_options(${QZ_SAN_FLAGS})
  add_link_options(${QZ_SAN_FLAGS})
endif()
if(QZ_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

set(QZ_FUZZ_SECONDS 5 CACHE STRING "How long each fuzzer runs under CTest in the fuzz build")
set(QZ_TEST_ENV
  "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")

# Precompiled headers (clang builds). Parsing the standard library (and GoogleTest in test
# programs) is about half of what compiling one of our files costs, so each build tree
# precompiles those headers once per kind of object and every library, test program and fuzzer
# reuses that copy:
#   qz_pch_lib  - position-independent code (every library);
#   qz_pch_exe  - executables (fuzzers);
#   qz_pch_test - executables that also include GoogleTest (test programs).
# A precompiled header has to be built with the same language options as the files that use
# it, so the hosts live in the same build tree and get the same global flags. GCC is left out:
# loading its much larger precompiled header costs about as much as it saves here.
option(QZ_PCH "Precompile the standard library and GoogleTest headers (clang)" ON)
set(QZ_PCH_STD_HEADERS
  <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <limits> <map> <memory> <mutex> <optional> <set> <string> <string_view>
  <unordered_map> <unordered_set> <utility> <vector>)
set(QZ_PCH_TEST_HEADERS <gtest/gtest.h> <chrono> <fstream> <sstream> <thread>)
set(QZ_PCH_HOST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/pch/pch_host.cpp)

if(QZ_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Targets that link the thread library compile with -pthread, and a precompiled header only
  # serves files compiled with the same choice, so every file gets it.
  add_compile_options(-pthread)
endif()

# clang links through lld when it is there: it links the instrumented programs in about half
# the time of the default linker.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  find_program(QZ_LLD ld.lld)
  if(QZ_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# _qz_pch_host(<host> LIB|EXE <headers>...): creates, once, the target holding a shared
# precompiled header.
function(_qz_pch_host host kind)
  if(TARGET ${host})
    return()
  endif()
  if(kind STREQUAL "LIB")
    add_library(${host} STATIC EXCLUDE_FROM_ALL ${QZ_PCH_HOST_SOURCE})
  else()
    add_executable(${host} EXCLUDE_FROM_ALL ${QZ_PCH_HOST_SOURCE})
  endif()
  target_precompile_headers(${host} PRIVATE ${ARGN})
  # No timestamps inside, so the same headers give the same bytes in every build. A clang
  # precompiled header records the absolute path of the build tree that made it and cannot be
  # used from another one, so it is not taken from the shared compiler cache: each tree builds
  # its own, and the files using it hit the cache again when the tree is rebuilt.
  target_compile_options(${host} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  set_target_properties(${host} PROPERTIES CXX_COMPILER_LAUNCHER "")
endfunction()

# _qz_use_pch(<target> lib|exe|test): <target> reuses the shared precompiled header of its kind.
function(_qz_use_pch target kind)
  if(NOT QZ_PCH OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  if(kind STREQUAL "lib")
    _qz_pch_host(qz_pch_lib LIB ${QZ_PCH_STD_HEADERS})
  elseif(kind STREQUAL "exe")
    _qz_pch_host(qz_pch_exe EXE ${QZ_PCH_STD_HEADERS})
  else()
    if(NOT TARGET qz_pch_test)
      _qz_pch_host(qz_pch_test EXE ${QZ_PCH_TEST_HEADERS} ${QZ_PCH_STD_HEADERS})
      target_link_libraries(qz_pch_test PRIVATE GTest::gtest)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM qz_pch_${kind})
endfunction()

foreach(agg qz_tests qz_tsan_tests qz_fuzzers qz_benches)
  if(NOT TARGET ${agg})
    add_custom_target(${agg})
  endif()
endforeach()

# qz_add_library(<target> STATIC|SHARED|MODULE [DELIVERABLE] <sources>...)
# Target names carry the "lib" prefix of the file they produce (libbookmodel -> libbookmodel.so).
# DELIVERABLE marks a shared library or module that hosts load; the example host lists them.
function(qz_add_library name kind)
  cmake_parse_arguments(ARG "DELIVERABLE" "" "" ${ARGN})
  add_library(${name} ${kind} ${ARG_UNPARSED_ARGUMENTS})
  string(REGEX REPLACE "^lib" "" out "${name}")
  set_target_properties(${name} PROPERTIES OUTPUT_NAME "${out}")
  _qz_use_pch(${name} lib)
  if(kind STREQUAL "MODULE")
    set_target_properties(${name} PROPERTIES PREFIX "")
    set_target_properties(${name} PROPERTIES OUTPUT_NAME "${name}")
  endif()
  if(ARG_DELIVERABLE)
    set_property(GLOBAL APPEND PROPERTY QZ_DELIVERABLES ${name})
  endif()
endfunction()

# qz_link_ion(<target> EXPORTED|HIDDEN): compiles the static Ion library into <target>.
# EXPORTED keeps every ion_ function in the target's dynamic symbol table; HIDDEN makes
# the copy private, so two loaded copies never interpose on each other.
function(qz_link_ion target mode)
  if(mode STREQUAL "EXPORTED")
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,libion>")
    target_include_directories(${target} PUBLIC $<TARGET_PROPERTY:libion,INTERFACE_INCLUDE_DIRECTORIES>)
  else()
    target_link_libraries(${target} PRIVATE libion)
    target_link_options(${target} PRIVATE "LINKER:--exclude-libs,libion.a")
  endif()
endfunction()

# qz_add_test(<name> SOURCES <files>... [LIBS <targets>...] [TSAN])
# A GoogleTest program registered with CTest. TSAN tests are also built in the
# ThreadSanitizer build, which builds nothing else.
function(qz_add_test name)
  cmake_parse_arguments(ARG "TSAN" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QZ_TESTS)
    return()
  endif()
  if(QZ_TSAN AND NOT ARG_TSAN)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  _qz_use_pch(${name} test)
  qz_register_gtest_suites(${name})
  if(QZ_TSAN)
    add_dependencies(qz_tsan_tests ${name})
  else()
    add_dependencies(qz_tests ${name})
  endif()
endfunction()

# qz_register_gtest_suites(<target>): CTest runs each test suite of the GoogleTest program
# <target> as one test named "<target>/<suite>" (see QzGTestSuites.cmake).
set(QZ_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QzGTestSuites.cmake)
function(qz_register_gtest_suites name)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(QZ_EXE [==[$<TARGET_FILE:${name}>]==])
set(QZ_NAME [==[${name}]==])
set(QZ_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(QZ_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(QZ_ENV [==[${QZ_TEST_ENV}]==])
set(QZ_CMAKE [==[${CMAKE_COMMAND}]==])
include([==[${QZ_GTEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# qz_add_fuzzer(<name> SOURCES <files>... [LIBS <targets>...] CORPUS <dir>)
# A libFuzzer target; CTest runs it for QZ_FUZZ_SECONDS over a copy of its seed corpus.
function(qz_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT QZ_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  _qz_use_pch(${name} exe)
  add_dependencies(qz_fuzzers ${name})
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus")
  add_test(NAME fuzz_${name}
    COMMAND ${CMAKE_COMMAND} -E env ${QZ_TEST_ENV}
      sh -c "mkdir -p '${work}' && exec '$<TARGET_FILE:${name}>' -max_total_time=${QZ_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 '${work}' '${ARG_CORPUS}'")
endfunction()

# qz_add_bench(<name> SOURCES <files>... [LIBS <targets>...])
function(qz_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QZ_BENCH)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  add_dependencies(qz_benches ${name})
endfunction()

# qz_add_checks(<prefix> <dir> LIBS <targets>... [INCLUDES <dirs>...])
# Picks up the tests, fuzzers and benchmarks that sit beside a component's code:
#   <dir>/tests/*.cpp        -> one GoogleTest program <prefix>_tests
#   <dir>/tests/tsan/*.cpp   -> <prefix>_tsan_tests, also run under ThreadSanitizer
#   <dir>/fuzz/<name>.cpp    -> a libFuzzer target <name> seeded from <dir>/fuzz/corpus/<name>/
#   <dir>/bench/<name>.cpp   -> a benchmark program <name>
function(qz_add_checks prefix dir)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
  if(tests)
    qz_add_test(${prefix}_tests SOURCES ${tests} LIBS ${ARG_LIBS})
    if(TARGET ${prefix}_tests)
      target_include_directories(${prefix}_tests PRIVATE ${dir}/tests ${ARG_INCLUDES})
    endif()
  endif()
  file(GLOB tsan_tests CONFIGURE_DEPENDS ${dir}/tests/tsan/*.cpp)
  if(tsan_tests)
    qz_add_test(${prefix}_tsan_tests SOURCES ${tsan_tests} LIBS ${ARG_LIBS} TSAN)
    if(TARGET ${prefix}_tsan_tests)
      target_include_directories(${prefix}_tsan_tests PRIVATE ${dir}/tests ${ARG_INCLUDES})
    endif()
  endif()
  file(GLOB fuzzers CONFIGURE_DEPENDS ${dir}/fuzz/*.cpp)
  foreach(src IN LISTS fuzzers)
    get_filename_component(fname ${src} NAME_WE)
    qz_add_fuzzer(${fname} SOURCES ${src} LIBS ${ARG_LIBS} CORPUS ${dir}/fuzz/corpus/${fname})
    if(TARGET ${fname})
      target_include_directories(${fname} PRIVATE ${ARG_INCLUDES})
    endif()
  endforeach()
  file(GLOB benches CONFIGURE_DEPENDS ${dir}/bench/*.cpp)
  foreach(src IN LISTS benches)
    get_filename_component(bname ${src} NAME_WE)
    qz_add_bench(${bname} SOURCES ${src} LIBS ${ARG_LIBS})
    if(TARGET ${bname})
      target_include_directories(${bname} PRIVATE ${ARG_INCLUDES})
    endif()
  endforeach()
endfunction()

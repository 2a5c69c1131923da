# Shared build helpers: deliverables, tests, fuzzers and benchmarks.
include_guard(GLOBAL)

add_compile_options(-Wall -Wextra)
# The test builds turn every warning into an error, so warnings stay at zero; the main job
# (QZ_TESTS off) only reports them, so a newer compiler's new warning cannot stop it.
if(QZ_TESTS)
  set(QZ_WERROR_DEFAULT ON)
else()
  set(QZ_WERROR_DEFAULT OFF)
endif()
option(QZ_WERROR "Treat compiler warnings as errors" ${QZ_WERROR_DEFAULT})
if(QZ_WERROR)
  add_compile_options(-Werror)
endif()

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

# Debug information and optimisation of the instrumented builds, chosen by measurement: line
# tables are what the sanitizers' reports need, and full debug information costs a tenth to a
# sixth of the compile time. GCC's ThreadSanitizer build compiles faster at -O1 than at -O0 (fewer
# memory accesses to instrument) and its suites run faster; clang's AddressSanitizer build
# would take about 70% longer to compile at -O1, more than its suites would win.
if(QZ_FUZZ)
  add_compile_options(-gline-tables-only)
endif()
if(QZ_TSAN)
  add_compile_options(-O1 -g1)
endif()

set(QZ_FUZZ_SECONDS 2 CACHE STRING "How long each fuzzer runs under CTest in the fuzz build")
set(QZ_TEST_ENV
  "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp"
  # A test that needs what the package lists install fails without it (cmake/testing/TestSkip.h).
  "QZ_REQUIRE_INSTALLED=1")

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

# Unity builds (QZ_UNITY, on in the test command's instrumented builds). Parsing the same
# headers again for every file is most of what those builds cost, so each target compiles the
# sources of one folder in batches of about QZ_UNITY_BATCH files, each batch as one translation
# unit. The batches are made when the whole tree is configured, from whatever sources the
# targets have, so new files join their folder's batches by themselves. Files compiled together
# share one scope: file-local names (static or anonymous-namespace functions and variables,
# constants, types and aliases defined in a .cpp, macros left defined) must be unique within a
# folder, and a file-local function must not be named like a function that a header of its
# folder declares. Before a target compiles, cmake/unity_names.py checks each of its folders
# and stops the build, naming both files, when two of them break that rule. A file that cannot
# share a batch sets SKIP_UNITY_BUILD_INCLUSION; files with their own compile definitions or
# options are compiled alone anyway.
option(QZ_UNITY "Compile the sources of each folder in batches (unity builds)" OFF)
set(QZ_UNITY_BATCH 40 CACHE STRING "How many sources of a folder one unity batch holds at most")
set(QZ_UNITY_NAMES ${CMAKE_CURRENT_LIST_DIR}/unity_names.py)

function(_qz_all_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _qz_all_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# _qz_unity_batches(): run once the whole tree is configured; gives every target's sources
# their batch (UNITY_GROUP) and the target its name check.
function(_qz_unity_batches)
  find_program(QZ_PYTHON NAMES python3 HINTS /usr/bin REQUIRED)
  _qz_all_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$|^EXECUTABLE$")
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    get_target_property(tdir ${t} SOURCE_DIR)
    set(dirs "")
    foreach(src IN LISTS srcs)
      if(src MATCHES "\\$<" OR NOT src MATCHES "\\.cpp$")
        continue()
      endif()
      get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${tdir})
      cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${abs} NORMALIZE inside)
      if(NOT inside)
        continue()
      endif()
      set(alone FALSE)
      foreach(p SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS
          INCLUDE_DIRECTORIES)
        get_source_file_property(v ${abs} TARGET_DIRECTORY ${t} ${p})
        if(v)
          set(alone TRUE)
        endif()
      endforeach()
      if(alone)
        continue()
      endif()
      get_filename_component(d ${abs} DIRECTORY)
      string(MD5 id ${d})
      string(SUBSTRING ${id} 0 8 id)
      if(NOT DEFINED files_${id})
        list(APPEND dirs ${id})
        set(dir_${id} ${d})
      endif()
      list(APPEND files_${id} ${abs})
    endforeach()
    set(checks "")
    foreach(id IN LISTS dirs)
      list(SORT files_${id})
      list(LENGTH files_${id} n)
      if(n LESS 2)
        unset(files_${id})
        continue()
      endif()
      # Batches of even size, at most QZ_UNITY_BATCH files each.
      math(EXPR batches "(${n} + ${QZ_UNITY_BATCH} - 1) / ${QZ_UNITY_BATCH}")
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir_${id}})
      string(MAKE_C_IDENTIFIER "${rel}" label)
      set(i 0)
      foreach(f IN LISTS files_${id})
        math(EXPR b "${i} * ${batches} / ${n}")
        set_source_files_properties(${f} TARGET_DIRECTORY ${t}
          PROPERTIES UNITY_GROUP "${label}_${b}")
        math(EXPR i "${i} + 1")
      endforeach()
      file(GLOB headers CONFIGURE_DEPENDS ${dir_${id}}/*.h ${dir_${id}}/*.hpp)
      set(stamp ${CMAKE_BINARY_DIR}/unity-names/${t}-${label}.ok)
      add_custom_command(OUTPUT ${stamp}
        COMMAND ${QZ_PYTHON} ${QZ_UNITY_NAMES} ${stamp} ${files_${id}} ${headers}
        DEPENDS ${QZ_UNITY_NAMES} ${files_${id}} ${headers}
        COMMENT "Checking file-local names in ${rel} (${t})" VERBATIM)
      list(APPEND checks ${stamp})
      unset(files_${id})
    endforeach()
    if(checks)
      set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
      add_custom_target(${t}_unity_names DEPENDS ${checks})
      add_dependencies(${t} ${t}_unity_names)
    endif()
  endforeach()
endfunction()

if(QZ_UNITY)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/unity-names)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _qz_unity_batches)
endif()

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

# qz_test_support: what every test tree shares (cmake/testing/: TestWait.h, the tests' bounded
# waits, and TestWaitGlib.h, the same over a GLib main loop; TestSkip.h, skips for what the
# package lists install; TestKillAtChange.h, work killed at each change it makes to the file
# system; TestKillPoints.h, what such tests share: a record a killed child fills in, seeded kill
# points, work under a file-size limit). Test programs and benchmarks
# link it; a test-support library links it too when its headers use it.
if(NOT TARGET qz_test_support)
  add_library(qz_test_support INTERFACE)
  target_include_directories(qz_test_support INTERFACE ${CMAKE_CURRENT_LIST_DIR}/testing)
endif()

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
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qz_test_support GTest::gtest GTest::gmock
                        GTest::gtest_main)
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
# A program whose suites share a process-wide resource (a fixed System V key, say) sets its
# QZ_SUITES_RESOURCE_LOCK property to a lock name: CTest then never runs two of them at once.
# A program whose start-up costs far more than its suites (one that starts a web engine, say)
# sets QZ_SUITES_AS_ONE: CTest then runs it whole, as one test named "<program>"; the suites its
# QZ_SUITES_APART property names run in processes of their own beside it ("<program>/<suite>"),
# so that suites that mostly wait overlap with the rest. In a program run by suites the same
# property sets long suites apart, each "<program>/<suite>" in a process of its own.
# QZ_SUITES_PER_TEST (a cache setting, or a program's property of that name) puts that many
# consecutive suites in one test and one process: each start of a sanitized program costs up to
# a CPU-second, which the test command pays once per group instead of once per suite.
set(QZ_SUITES_PER_TEST 1 CACHE STRING "How many test suites of a program one CTest test runs")
function(qz_register_gtest_suites name)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(QZ_EXE [==[$<TARGET_FILE:${name}>]==])
set(QZ_NAME [==[${name}]==])
set(QZ_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(QZ_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(QZ_ENV [==[${QZ_TEST_ENV}]==])
set(QZ_CMAKE [==[${CMAKE_COMMAND}]==])
set(QZ_LOCK [==[$<TARGET_PROPERTY:${name},QZ_SUITES_RESOURCE_LOCK>]==])
set(QZ_AS_ONE [==[$<BOOL:$<TARGET_PROPERTY:${name},QZ_SUITES_AS_ONE>>]==])
set(QZ_APART [==[$<TARGET_PROPERTY:${name},QZ_SUITES_APART>]==])
set(QZ_PER_TEST [==[$<IF:$<BOOL:$<TARGET_PROPERTY:${name},QZ_SUITES_PER_TEST>>,$<TARGET_PROPERTY:${name},QZ_SUITES_PER_TEST>,${QZ_SUITES_PER_TEST}>]==])
set(QZ_INCLUDE [==[${include_file}]==])
include([==[${QZ_GTEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# qz_add_fuzzer(<name> SOURCES <files>... [LIBS <targets>...] CORPUS <dir> [DICT <file>])
# A libFuzzer target; CTest runs it for QZ_FUZZ_SECONDS over a copy of its seed corpus, with its
# dictionary of tokens (libFuzzer's -dict) when it has one.
function(qz_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS;DICT" "SOURCES;LIBS" ${ARGN})
  if(NOT QZ_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  # FuzzScratch.h: the scratch folder every harness that writes files uses.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/fuzz)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  _qz_use_pch(${name} exe)
  add_dependencies(qz_fuzzers ${name})
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus")
  set(dict)
  if(ARG_DICT)
    set(dict -dict=${ARG_DICT})
  endif()
  # The target gets a temporary folder of its own, which it must leave empty.
  add_test(NAME fuzz_${name}
    COMMAND ${CMAKE_COMMAND} -E env ${QZ_TEST_ENV}
      sh ${PROJECT_SOURCE_DIR}/cmake/fuzz/run-fuzzer.sh $<TARGET_FILE:${name}> ${work}
        ${ARG_CORPUS} ${CMAKE_CURRENT_BINARY_DIR}/${name}_tmp
        -max_total_time=${QZ_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        ${dict})
endfunction()

# qz_add_bench(<name> SOURCES <files>... [LIBS <targets>...])
function(qz_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QZ_BENCH)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  # Benchmarks share the tests' fixtures, and with them the tests' support headers.
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qz_test_support benchmark::benchmark)
  add_dependencies(qz_benches ${name})
endfunction()

# qz_add_checks(<prefix> <dir> LIBS <targets>... [INCLUDES <dirs>...])
# Picks up the tests, fuzzers and benchmarks that sit beside a component's code:
#   <dir>/tests/*.cpp        -> one GoogleTest program <prefix>_tests
#   <dir>/tests/tsan/*.cpp   -> <prefix>_tsan_tests, also run under ThreadSanitizer
#   <dir>/fuzz/<name>.cpp    -> a libFuzzer target <name> seeded from <dir>/fuzz/corpus/<name>/,
#                               with the dictionary <dir>/fuzz/<name>.dict when there is one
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
  file(GLOB dicts CONFIGURE_DEPENDS ${dir}/fuzz/*.dict)
  foreach(src IN LISTS fuzzers)
    get_filename_component(fname ${src} NAME_WE)
    set(dict)
    if(${dir}/fuzz/${fname}.dict IN_LIST dicts)
      set(dict DICT ${dir}/fuzz/${fname}.dict)
    endif()
    qz_add_fuzzer(${fname} SOURCES ${src} LIBS ${ARG_LIBS} CORPUS ${dir}/fuzz/corpus/${fname}
      ${dict})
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

# qz_headers_together(<target> <folders>...)
# In test builds, compiles one unit that includes every header below the folders (tests, fuzzers
# and benchmarks aside) with the target's include paths. Two headers that define one name in
# different ways then fail to build together, instead of silently breaking the one-definition
# rule inside the library.
function(qz_headers_together target)
  if(NOT QZ_TESTS OR NOT TARGET ${target})
    return()
  endif()
  set(headers)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.h)
    list(APPEND headers ${found})
  endforeach()
  list(FILTER headers EXCLUDE REGEX "/(tests|fuzz|bench)/")
  list(SORT headers)
  set(text "// Generated: every header of ${target}, compiled together.\n")
  foreach(h IN LISTS headers)
    string(APPEND text "#include \"${h}\"\n")
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_headers_together.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}")
  add_library(${target}_headers_together OBJECT ${out})
  target_link_libraries(${target}_headers_together PRIVATE ${target})
  set_target_properties(${target}_headers_together PROPERTIES UNITY_BUILD OFF)
endfunction()

# Installation: `cmake --install <build> --prefix DIR` installs every deliverable the way the
# libraries of the field ship:
#   lib/                      shared libraries, with their sonames and the links to them;
#   lib/<folder>/             loadable modules, in the folder their loader reads (below);
#   include/<deliverable>/    the headers of each deliverable's PUBLIC include folders;
#   lib/pkgconfig/<deliverable>.pc   one pkg-config file per shared library.
# Internal headers (PRIVATE include folders, tests, fuzzers, benchmarks) and the stand-ins of
# outside libraries (platform/standins/) are never installed. A target overrides the defaults
# with the properties QZ_INSTALL_DIR (where a module goes), QZ_PUBLIC_HEADER_DIRS (the
# folders whose headers it offers, instead of its PUBLIC include folders) and QZ_PUBLIC_HEADERS
# (the headers its hosts include, absolute, relative to a PUBLIC include folder, or globs of
# them: those and every header of the target they include in turn are installed, each at its
# path below its include folder; see cmake/public_headers.py).
set(QZ_STANDINS_DIR ${CMAKE_SOURCE_DIR}/platform/standins)
set(QZ_SO_VERSION 1)
set(QZ_LIB_VERSION 1.0.0)
# Where a module goes, by the folder its source lives in or the library of its kind that it
# links: "<regex>|<install folder>".
set(QZ_MODULE_DIRS
  "/ui/modules/|lib/shaltor"
  "/luabindings |lib/lua/5.1"
  "/content/extractors/|lib/extractors"
  "devmodule_common|lib/devmodules"
  "xinput_common|lib/xorg/modules/input")

# _qz_include_dirs(<target> <out>): the folders of <target>'s PUBLIC include directories,
# following the include directories of other targets it names.
function(_qz_include_dirs target out)
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  set(result "")
  foreach(d IN LISTS dirs)
    if(d MATCHES "^\\$<TARGET_PROPERTY:([^,>]+),INTERFACE_INCLUDE_DIRECTORIES>$")
      _qz_include_dirs(${CMAKE_MATCH_1} more)
      list(APPEND result ${more})
    elseif(d MATCHES "^\\$<BUILD_INTERFACE:(.*)>$")
      list(APPEND result ${CMAKE_MATCH_1})
    elseif(d AND NOT d MATCHES "\\$<")
      list(APPEND result ${d})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# _qz_link_targets(<target> <out-deliverables> <out-outside-includes>): the deliverables that
# <target>'s link interface names, and the include folders of the outside libraries it names.
function(_qz_link_targets target out_libs out_includes)
  get_property(deliverables GLOBAL PROPERTY QZ_DELIVERABLES)
  get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  set(libs "")
  set(includes "")
  foreach(l IN LISTS links)
    if(l MATCHES "\\$<" OR NOT TARGET ${l})
      continue()
    endif()
    if(l IN_LIST deliverables)
      list(APPEND libs ${l})
      continue()
    endif()
    get_target_property(imported ${l} IMPORTED)
    if(imported)
      get_target_property(inc ${l} INTERFACE_INCLUDE_DIRECTORIES)
      if(inc)
        list(APPEND includes ${inc})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES libs)
  list(REMOVE_DUPLICATES includes)
  set(${out_libs} ${libs} PARENT_SCOPE)
  set(${out_includes} ${includes} PARENT_SCOPE)
endfunction()

# _qz_owned_by_other(<target> <dir> <out>): whether <dir> lies in the folder of another
# deliverable than <target> (its headers are installed with that one, which the .pc requires).
function(_qz_owned_by_other target dir out)
  get_property(deliverables GLOBAL PROPERTY QZ_DELIVERABLES)
  get_target_property(own ${target} SOURCE_DIR)
  set(result FALSE)
  cmake_path(IS_PREFIX own ${dir} NORMALIZE mine)
  if(NOT mine)
    foreach(other IN LISTS deliverables)
      get_target_property(odir ${other} SOURCE_DIR)
      cmake_path(IS_PREFIX odir ${dir} NORMALIZE theirs)
      if(theirs AND NOT other STREQUAL target)
        set(result TRUE)
        break()
      endif()
    endforeach()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# _qz_install_public_headers(<target> <include-dirs> <entries>): installs the entries and the
# headers of <include-dirs> they include, found when installing, so a header that starts
# including another one needs no change here.
set(QZ_PUBLIC_HEADERS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/public_headers.py)
function(_qz_install_public_headers target dirs entries)
  find_program(QZ_PYTHON NAMES python3 HINTS /usr/bin REQUIRED)
  set(list_file ${CMAKE_BINARY_DIR}/public-headers/${target}.txt)
  install(CODE "
    execute_process(COMMAND [==[${QZ_PYTHON}]==] [==[${QZ_PUBLIC_HEADERS_SCRIPT}]==]
      [==[${list_file}]==] ${dirs} -- ${entries} COMMAND_ERROR_IS_FATAL ANY)
    file(STRINGS [==[${list_file}]==] qz_headers)
    foreach(qz_h IN LISTS qz_headers)
      string(REPLACE \"|\" \";\" qz_h \"\${qz_h}\")
      list(GET qz_h 0 qz_src)
      list(GET qz_h 1 qz_rel)
      get_filename_component(qz_sub \"\${qz_rel}\" DIRECTORY)
      file(INSTALL \"\${qz_src}\"
        DESTINATION \"\${CMAKE_INSTALL_PREFIX}/include/${target}/\${qz_sub}\")
    endforeach()" COMPONENT devel)
endfunction()

# _qz_install_headers(<target>): the headers of <target>'s public include folders, below
# include/<target>/.
function(_qz_install_headers target)
  get_target_property(entries ${target} QZ_PUBLIC_HEADERS)
  get_target_property(dirs ${target} QZ_PUBLIC_HEADER_DIRS)
  if(NOT dirs)
    _qz_include_dirs(${target} dirs)
  endif()
  set(own_dirs "")
  foreach(d IN LISTS dirs)
    _qz_owned_by_other(${target} ${d} other)
    if(other)
      continue()
    endif()
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${d} NORMALIZE in_source)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${d} NORMALIZE in_build)
    cmake_path(IS_PREFIX QZ_STANDINS_DIR ${d} NORMALIZE standin)
    if(standin OR NOT (in_source OR in_build) OR NOT IS_DIRECTORY ${d})
      continue()
    endif()
    list(APPEND own_dirs ${d})
  endforeach()
  if(entries)
    _qz_install_public_headers(${target} "${own_dirs}" "${entries}")
    return()
  endif()
  foreach(d IN LISTS own_dirs)
    install(DIRECTORY ${d}/ DESTINATION include/${target} COMPONENT devel
      FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp" PATTERN "*.inc"
      PATTERN "tests" EXCLUDE PATTERN "fuzz" EXCLUDE PATTERN "bench" EXCLUDE
      PATTERN "CMakeFiles" EXCLUDE)
  endforeach()
endfunction()

# _qz_install_pkgconfig(<target>): lib/pkgconfig/<target>.pc, relocatable (paths relative to
# the file itself), so the prefix can be chosen when installing. Its Cflags hold what a host
# needs to use the headers, the include folders and the target's interface defines, and no
# language option: C hosts include the C libraries' headers, and a C++ host picks its standard.
function(_qz_install_pkgconfig target)
  _qz_link_targets(${target} requires outside_includes)
  get_target_property(out ${target} OUTPUT_NAME)
  set(cflags "-I\${includedir}/${target}")
  foreach(inc IN LISTS outside_includes)
    string(APPEND cflags " -I${inc}")
  endforeach()
  get_target_property(defines ${target} INTERFACE_COMPILE_DEFINITIONS)
  foreach(def IN LISTS defines)
    if(def AND NOT def MATCHES "\\$<")
      string(APPEND cflags " -D${def}")
    endif()
  endforeach()
  list(JOIN requires " " requires)
  set(pc "${CMAKE_BINARY_DIR}/pkgconfig/${target}.pc")
  file(GENERATE OUTPUT ${pc} CONTENT "prefix=\${pcfiledir}/../..
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: ${target}
Description: ${target}, a library of the reader platform
Version: ${QZ_LIB_VERSION}
Requires: ${requires}
Libs: -L\${libdir} -l${out}
Cflags: ${cflags}
")
  install(FILES ${pc} DESTINATION lib/pkgconfig COMPONENT devel)
endfunction()

# _qz_module_dir(<target> <out>): the folder a module is installed in.
function(_qz_module_dir target out)
  get_target_property(dir ${target} QZ_INSTALL_DIR)
  if(NOT dir)
    get_target_property(src ${target} SOURCE_DIR)
    get_target_property(links ${target} LINK_LIBRARIES)
    set(src "${src} ${links}")
    set(dir lib/modules)
    foreach(entry IN LISTS QZ_MODULE_DIRS)
      string(REPLACE "|" ";" entry "${entry}")
      list(GET entry 0 pattern)
      list(GET entry 1 folder)
      if(src MATCHES "${pattern}")
        set(dir ${folder})
        break()
      endif()
    endforeach()
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# _qz_install_deliverables(): run once the whole tree is configured.
function(_qz_install_deliverables)
  get_property(deliverables GLOBAL PROPERTY QZ_DELIVERABLES)
  foreach(t IN LISTS deliverables)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      get_target_property(soversion ${t} SOVERSION)
      if(NOT soversion)
        set_target_properties(${t} PROPERTIES VERSION ${QZ_LIB_VERSION} SOVERSION ${QZ_SO_VERSION})
      endif()
      set_target_properties(${t} PROPERTIES INSTALL_RPATH "\$ORIGIN")
      install(TARGETS ${t} LIBRARY DESTINATION lib COMPONENT runtime)
      _qz_install_headers(${t})
      _qz_install_pkgconfig(${t})
    elseif(type STREQUAL "MODULE_LIBRARY")
      _qz_module_dir(${t} dir)
      # Modules find the shared libraries in lib/ from their own folder.
      string(REPLACE "/" ";" parts "${dir}")
      list(LENGTH parts depth)
      set(up "\$ORIGIN")
      if(depth GREATER 1)
        foreach(i RANGE 2 ${depth})
          string(APPEND up "/..")
        endforeach()
      endif()
      set_target_properties(${t} PROPERTIES INSTALL_RPATH "${up}")
      install(TARGETS ${t} LIBRARY DESTINATION ${dir} COMPONENT runtime)
      _qz_install_headers(${t})
    endif()
  endforeach()
  # Data the libraries read at run time: the renderer's built-in icon book.
  if(TARGET libbookrender)
    file(GLOB_RECURSE icon_books ${CMAKE_SOURCE_DIR}/book/VZTRenderer/icons.book)
    list(FILTER icon_books EXCLUDE REGEX "/(tests|fuzz|bench)/")
    install(FILES ${icon_books} DESTINATION share/bookrender COMPONENT runtime)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _qz_install_deliverables)

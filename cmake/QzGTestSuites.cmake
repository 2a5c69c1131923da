# Registers a GoogleTest program with CTest as one test per test suite, when CTest runs:
# the program lists its tests once (again only after it was rebuilt), and each suite runs as
# "<program>/<suite>" with --gtest_filter=<suite>.*. A suite's tests share one process, so a
# run pays the start-up of a sanitized program once per suite instead of once per test.
#
# Run by CTest through the folder's TEST_INCLUDE_FILES, with QZ_EXE, QZ_NAME, QZ_LIST (the
# generated CTest file), QZ_WORKDIR, QZ_ENV, QZ_CMAKE (the cmake program) and QZ_INCLUDE (the
# include file itself) set by the include file that qz_add_test writes.
if(NOT EXISTS "${QZ_EXE}")
  add_test("${QZ_NAME}_NOT_BUILT" "${QZ_NAME}_NOT_BUILT")
  return()
endif()
# A program registered whole (QZ_SUITES_AS_ONE) runs as the one test "<program>".
if(QZ_AS_ONE)
  add_test("${QZ_NAME}" "${QZ_EXE}")
  set_tests_properties("${QZ_NAME}" PROPERTIES WORKING_DIRECTORY "${QZ_WORKDIR}"
    ENVIRONMENT "${QZ_ENV}")
  if(QZ_LOCK)
    set_tests_properties("${QZ_NAME}" PROPERTIES RESOURCE_LOCK "${QZ_LOCK}")
  endif()
  return()
endif()
# The list is made again after a rebuild, and after a configure changed this include file (the
# test environment, say).
if(NOT EXISTS "${QZ_LIST}" OR "${QZ_EXE}" IS_NEWER_THAN "${QZ_LIST}"
   OR "${QZ_INCLUDE}" IS_NEWER_THAN "${QZ_LIST}")
  execute_process(COMMAND "${QZ_CMAKE}" -E env ${QZ_ENV} "${QZ_EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${QZ_WORKDIR}" OUTPUT_VARIABLE listing RESULT_VARIABLE rc
    ERROR_VARIABLE errors TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${QZ_EXE} --gtest_list_tests failed (${rc}): ${errors}")
  endif()
  set(script "")
  # Parameter values printed on test lines may hold list separators or brackets; suite names
  # never do.
  string(REGEX REPLACE "[][;]" "_" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # Suite lines start in column one and end their name with a dot; test lines are indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND script
        "add_test([==[${QZ_NAME}/${suite}]==] [==[${QZ_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${QZ_NAME}/${suite}]==] PROPERTIES"
        " WORKING_DIRECTORY [==[${QZ_WORKDIR}]==] ENVIRONMENT [==[${QZ_ENV}]==])\n")
      if(QZ_LOCK)
        string(APPEND script "set_tests_properties([==[${QZ_NAME}/${suite}]==] PROPERTIES"
          " RESOURCE_LOCK [==[${QZ_LOCK}]==])\n")
      endif()
    endif()
  endforeach()
  file(WRITE "${QZ_LIST}" "${script}")
endif()
include("${QZ_LIST}")

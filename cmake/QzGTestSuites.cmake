# Registers a GoogleTest program with CTest as one test per test suite, when CTest runs:
# the program lists its tests once (again only after it was rebuilt), and each suite runs as
# "<program>/<suite>" with --gtest_filter=<suite>.*. A suite's tests share one process, so a
# run pays the start-up of a sanitized program once per suite instead of once per test. With
# QZ_SUITES_PER_TEST above one, that many consecutive suites share a process and a test.
#
# Run by CTest through the folder's TEST_INCLUDE_FILES, with QZ_EXE, QZ_NAME, QZ_LIST (the
# generated CTest file), QZ_WORKDIR, QZ_ENV, QZ_CMAKE (the cmake program) and QZ_INCLUDE (the
# include file itself) and QZ_PER_TEST set by the include file that qz_add_test writes.
if(NOT EXISTS "${QZ_EXE}")
  add_test("${QZ_NAME}_NOT_BUILT" "${QZ_NAME}_NOT_BUILT")
  return()
endif()
# A program registered whole (QZ_SUITES_AS_ONE) runs as the one test "<program>", but for the
# suites set apart (QZ_APART), each the test "<program>/<suite>" of a process of its own. Those
# mostly wait: CTest starts them first (their cost), so that the other tests run meanwhile.
if(QZ_AS_ONE)
  set(tests "${QZ_NAME}")
  set(excluded "")
  foreach(suite IN LISTS QZ_APART)
    add_test("${QZ_NAME}/${suite}" "${QZ_EXE}" "--gtest_filter=${suite}.*")
    set_tests_properties("${QZ_NAME}/${suite}" PROPERTIES COST 10000)
    list(APPEND tests "${QZ_NAME}/${suite}")
    list(APPEND excluded "${suite}.*")
  endforeach()
  list(JOIN excluded ":" filter)
  if(filter)
    add_test("${QZ_NAME}" "${QZ_EXE}" "--gtest_filter=-${filter}")
  else()
    add_test("${QZ_NAME}" "${QZ_EXE}")
  endif()
  foreach(test IN LISTS tests)
    set_tests_properties("${test}" PROPERTIES WORKING_DIRECTORY "${QZ_WORKDIR}"
      ENVIRONMENT "${QZ_ENV}")
    if(QZ_LOCK)
      set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK "${QZ_LOCK}")
    endif()
  endforeach()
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
  # Parameter values printed on test lines may hold list separators or brackets; suite names
  # never do.
  string(REGEX REPLACE "[][;]" "_" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  foreach(line IN LISTS lines)
    # Suite lines start in column one and end their name with a dot; test lines are indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  # Consecutive suites run QZ_PER_TEST at a time in one process, as "<program>/<first>" for one
  # suite and "<program>/<first>..<last>" for several; but for the suites set apart (QZ_APART),
  # each the test "<program>/<suite>" of a process of its own, which CTest starts first (their
  # cost), so that a long suite runs beside the others instead of lengthening a group.
  if(NOT QZ_PER_TEST OR QZ_PER_TEST LESS 1)
    set(QZ_PER_TEST 1)
  endif()
  # Appends to `script` the test "<program>/<name>" that runs the tests of `filter`, with the
  # `properties` given (" COST 10000", say) and the program's directory, environment and lock.
  function(qz_append_suites_test name filter properties)
    string(CONCAT text
      "add_test([==[${QZ_NAME}/${name}]==] [==[${QZ_EXE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${QZ_NAME}/${name}]==] PROPERTIES${properties}"
      " WORKING_DIRECTORY [==[${QZ_WORKDIR}]==] ENVIRONMENT [==[${QZ_ENV}]==])\n")
    if(QZ_LOCK)
      string(APPEND text "set_tests_properties([==[${QZ_NAME}/${name}]==] PROPERTIES"
        " RESOURCE_LOCK [==[${QZ_LOCK}]==])\n")
    endif()
    set(script "${script}${text}" PARENT_SCOPE)
  endfunction()
  set(script "")
  foreach(suite IN LISTS QZ_APART)
    list(FIND suites "${suite}" at)
    if(NOT at EQUAL -1)
      list(REMOVE_AT suites ${at})
      qz_append_suites_test("${suite}" "${suite}.*" " COST 10000")
    endif()
  endforeach()
  list(LENGTH suites count)
  set(first 0)
  while(first LESS count)
    math(EXPR last "${first} + ${QZ_PER_TEST} - 1")
    if(NOT last LESS count)
      math(EXPR last "${count} - 1")
    endif()
    list(SUBLIST suites ${first} ${QZ_PER_TEST} group)
    list(GET suites ${first} name)
    if(last GREATER first)
      list(GET suites ${last} end)
      string(APPEND name "..${end}")
    endif()
    list(TRANSFORM group APPEND ".*")
    list(JOIN group ":" filter)
    qz_append_suites_test("${name}" "${filter}" "")
    math(EXPR first "${last} + 1")
  endwhile()
  file(WRITE "${QZ_LIST}" "${script}")
endif()
include("${QZ_LIST}")

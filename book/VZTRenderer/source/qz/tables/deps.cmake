# The constant-table checks read a test font of the font code.
function(qz_tables_link_checks)
  if(TARGET render_tables_tests)
    target_compile_definitions(render_tables_tests
                               PRIVATE QZ_FONT_TEST_DATA="${QZ_RENDER_ROOT}/fonts/tests/data")
  endif()
endfunction()
cmake_language(DEFER CALL qz_tables_link_checks)

# List markers of the roman styles are written by ICU's rule-based number formats.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QZ_CONTENT_ICU_I18N REQUIRED IMPORTED_TARGET icu-i18n)
target_link_libraries(libbookrender PUBLIC PkgConfig::QZ_CONTENT_ICU_I18N)

# The style checks resolve fonts through the device-font folder that the font code's build
# step makes.
function(qz_content_link_checks)
  qz_render_use_device_fonts(render_content_tests bench_render_properties bench_table_pagination)
endfunction()
cmake_language(DEFER CALL qz_content_link_checks)

# The list layout checks see the text layout's namespace, whose name the style checks' helpers
# share: they compile on their own, told where their golden files are.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tests/ListLayoutTest.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
             COMPILE_DEFINITIONS QZ_LIST_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/golden")

# The table layout checks lay real text out in their cells, like the list checks.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tests/TableLayoutTest.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
             COMPILE_DEFINITIONS QZ_TABLE_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/golden")

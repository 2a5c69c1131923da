# Font loading, discovery and script lookups of the font code.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QZ_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(QZ_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(QZ_CAIRO_FT REQUIRED IMPORTED_TARGET cairo-ft)
pkg_check_modules(QZ_ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(libbookrender PUBLIC PkgConfig::QZ_FREETYPE PkgConfig::QZ_FONTCONFIG
                                           PkgConfig::QZ_CAIRO_FT PkgConfig::QZ_ICU_UC)

# The device-font folder: links carrying the file names of the built-in configuration,
# pointing at the Debian fonts that stand in for them (FONT_LINKS.md holds the table).
set(QZ_DEVICE_FONT_DIR ${CMAKE_BINARY_DIR}/device-fonts)
add_custom_command(
  OUTPUT ${QZ_DEVICE_FONT_DIR}/.stamp
  COMMAND ${CMAKE_COMMAND} -DTABLE=${CMAKE_CURRENT_LIST_DIR}/FONT_LINKS.md
          -DOUT=${QZ_DEVICE_FONT_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/make_font_links.cmake
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/FONT_LINKS.md ${CMAKE_CURRENT_LIST_DIR}/make_font_links.cmake
  COMMENT "Linking the device font stand-ins")
add_custom_target(qz_device_font_links ALL DEPENDS ${QZ_DEVICE_FONT_DIR}/.stamp)

function(qz_fonts_link_checks)
  set(data ${QZ_RENDER_ROOT}/fonts/tests/data)
  foreach(t render_fonts_tests render_fonts_tsan_tests bench_font_lookup)
    if(TARGET ${t})
      add_dependencies(${t} qz_device_font_links)
      target_compile_definitions(${t} PRIVATE QZ_DEVICE_FONT_DIR="${QZ_DEVICE_FONT_DIR}"
                                              QZ_FONT_TEST_DATA="${data}")
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL qz_fonts_link_checks)

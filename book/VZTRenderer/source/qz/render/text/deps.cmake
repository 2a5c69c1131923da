# Text shaping objects of the renderer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QZ_HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
target_link_libraries(libbookrender PUBLIC PkgConfig::QZ_HARFBUZZ)

# Break iterators, bidi and scripts of the text layout.
pkg_check_modules(QZ_TEXT_ICU REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(libbookrender PUBLIC PkgConfig::QZ_TEXT_ICU)

# Runs and lines are checked over real fonts from the device-font folder that the font code's
# build step makes.
function(qz_text_link_checks)
  # The thread checks and the shaping, line-fitting, paragraph-layout and float benchmarks
  # shape over the same fonts.
  qz_render_use_device_fonts(render_text_tests render_text_tsan_tests bench_shaping
    bench_line_fitting bench_paragraph_layout bench_float_layout)
  # The paragraph and story layout benchmarks lay out real prose as well.
  qz_render_use_prose(bench_paragraph_layout bench_float_layout)
endfunction()
cmake_language(DEFER CALL qz_text_link_checks)

# Hyphenation patterns (Liang's method) through libhyphen; Debian ships no pkg-config file.
find_path(QZ_HYPHEN_INCLUDE_DIR hyphen.h REQUIRED)
find_library(QZ_HYPHEN_LIBRARY hyphen REQUIRED)
target_include_directories(libbookrender PRIVATE ${QZ_HYPHEN_INCLUDE_DIR})
target_link_libraries(libbookrender PUBLIC ${QZ_HYPHEN_LIBRARY})

# The paragraph and story layout benchmarks compare their lines with Pango's on the same font
# file.
function(qz_text_link_pango)
  foreach(t bench_paragraph_layout bench_float_layout)
    if(TARGET ${t})
      pkg_check_modules(QZ_BENCH_PANGO REQUIRED IMPORTED_TARGET pangocairo fontconfig)
      target_link_libraries(${t} PRIVATE PkgConfig::QZ_BENCH_PANGO)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL qz_text_link_pango)

# Polygon difference, intersection and area for the free rectangles beside floats.
find_package(Boost 1.74 REQUIRED)
target_link_libraries(libbookrender PRIVATE Boost::headers)

# Text shaping objects of the renderer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QZ_HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
target_link_libraries(libbookrender PUBLIC PkgConfig::QZ_HARFBUZZ)

# Break iterators, bidi and scripts of the text layout.
pkg_check_modules(QZ_TEXT_ICU REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(libbookrender PUBLIC PkgConfig::QZ_TEXT_ICU)

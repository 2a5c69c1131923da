# Text shaping objects of the renderer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QZ_HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
target_link_libraries(libbookrender PUBLIC PkgConfig::QZ_HARFBUZZ)

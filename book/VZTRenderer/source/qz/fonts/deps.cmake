# Font loading, discovery and script lookups of the font code.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QZ_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(QZ_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(QZ_CAIRO_FT REQUIRED IMPORTED_TARGET cairo-ft)
pkg_check_modules(QZ_ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(libbookrender PUBLIC PkgConfig::QZ_FREETYPE PkgConfig::QZ_FONTCONFIG
                                           PkgConfig::QZ_CAIRO_FT PkgConfig::QZ_ICU_UC)

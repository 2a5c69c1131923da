# The persistent cache files compress with LZ4's block format (Debian's liblz4-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(QZ_LZ4 REQUIRED IMPORTED_TARGET liblz4)
target_link_libraries(libbookrender PRIVATE PkgConfig::QZ_LZ4)

# The cache-file fuzzer and benchmark call LZ4 directly as well.
function(qz_render_document_link_lz4)
  foreach(t render_document_tests lzpc_reader cache_file_bench)
    if(TARGET ${t})
      target_link_libraries(${t} PRIVATE PkgConfig::QZ_LZ4)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL qz_render_document_link_lz4)

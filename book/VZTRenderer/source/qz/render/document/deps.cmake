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

# The page-keeping checks write their books with the book format's own container packer and
# lay them out over the device fonts, as the pagination benchmark lays out its real text.
function(qz_render_document_link_books)
  foreach(t render_document_tests render_document_tsan_tests)
    if(TARGET ${t} AND TARGET storage_test_support AND TARGET fragments_test_support)
      target_link_libraries(${t} PRIVATE storage_test_support fragments_test_support)
    endif()
  endforeach()
  qz_render_use_device_fonts(render_document_tests render_document_tsan_tests pagination_bench)
endfunction()
cmake_language(DEFER CALL qz_render_document_link_books)

# The pagination tests paginate the sample book that the build writes for the example host.
function(qz_render_document_use_sample_book)
  if(TARGET render_document_tests AND TARGET sample_book)
    add_dependencies(render_document_tests sample_book)
    target_compile_definitions(render_document_tests PRIVATE
      QZ_SAMPLE_BOOK="${CMAKE_BINARY_DIR}/sample-book.cont")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qz_render_document_use_sample_book)

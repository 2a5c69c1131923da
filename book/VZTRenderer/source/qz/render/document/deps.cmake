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
  qz_render_use_device_fonts(render_document_tests render_document_tsan_tests pagination_bench
                             page_layout_draw_bench indexing_bench pagination_cache_bench
                             pagination_mupdf_bench pagination_memory_bench)
  qz_render_use_prose(pagination_bench page_layout_draw_bench indexing_bench
                      pagination_cache_bench pagination_mupdf_bench pagination_memory_bench)
  # The indexing benchmark opens the page-keeping checks' book, which the checks' own helpers
  # write.
  if(TARGET indexing_bench AND TARGET storage_test_support AND TARGET fragments_test_support)
    # A build of the benchmarks alone has not looked GoogleTest up.
    if(NOT TARGET GTest::gtest)
      find_package(GTest REQUIRED)
    endif()
    target_link_libraries(indexing_bench PRIVATE storage_test_support fragments_test_support
                          GTest::gtest)
  endif()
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

# The pagination cache file's tables are FlatBuffers (Debian's flatbuffers-compiler and
# libflatbuffers-dev); their reader and builder code is generated from the schema at build time.
find_program(QZ_FLATC flatc REQUIRED)
set(QZ_PGNC_DIR ${CMAKE_BINARY_DIR}/generated/qz/render/document)
set(QZ_PGNC_SCHEMA ${CMAKE_CURRENT_LIST_DIR}/PaginationCacheFile.fbs)
add_custom_command(
  OUTPUT ${QZ_PGNC_DIR}/PaginationCacheFile_generated.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QZ_PGNC_DIR}
  COMMAND ${QZ_FLATC} --cpp -o ${QZ_PGNC_DIR} ${QZ_PGNC_SCHEMA}
  DEPENDS ${QZ_PGNC_SCHEMA}
  COMMENT "Generating the pagination cache file's tables")
add_custom_target(pagination_cache_schema DEPENDS ${QZ_PGNC_DIR}/PaginationCacheFile_generated.h)
add_dependencies(libbookrender pagination_cache_schema)
target_include_directories(libbookrender PRIVATE ${CMAKE_BINARY_DIR}/generated)

# The cache checks build damaged files table by table, and the reader's fuzzer decodes them.
function(qz_render_document_use_cache_schema)
  foreach(t render_document_tests pagination_cache_reader)
    if(TARGET ${t})
      add_dependencies(${t} pagination_cache_schema)
      target_include_directories(${t} PRIVATE ${CMAKE_BINARY_DIR}/generated)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL qz_render_document_use_cache_schema)

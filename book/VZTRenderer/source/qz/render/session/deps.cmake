# The session tests open the sample book that the build writes for the example host, and
# lay text out with the device fonts the build links.
function(qz_render_session_use_sample_book)
  if(TARGET render_session_tests AND TARGET sample_book)
    add_dependencies(render_session_tests sample_book)
    target_compile_definitions(render_session_tests PRIVATE
      QZ_SAMPLE_BOOK="${CMAKE_BINARY_DIR}/sample-book.cont")
  endif()
  if(TARGET render_session_tests AND TARGET qz_device_font_links)
    add_dependencies(render_session_tests qz_device_font_links)
    target_compile_definitions(render_session_tests PRIVATE
      QZ_DEVICE_FONT_DIR="${CMAKE_BINARY_DIR}/device-fonts")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qz_render_session_use_sample_book)

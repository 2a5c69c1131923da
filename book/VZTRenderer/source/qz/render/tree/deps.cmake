# The layout-tree and drawing checks and the page-drawing benchmark lay text out and draw it over
# real fonts from the device-font folder that the font code's build step makes.
function(qz_tree_link_checks)
  foreach(t render_tree_tests text_page_draw_bench)
    if(TARGET ${t} AND TARGET qz_device_font_links AND QZ_DEVICE_FONT_DIR)
      add_dependencies(${t} qz_device_font_links)
      target_compile_definitions(${t} PRIVATE QZ_DEVICE_FONT_DIR="${QZ_DEVICE_FONT_DIR}")
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL qz_tree_link_checks)

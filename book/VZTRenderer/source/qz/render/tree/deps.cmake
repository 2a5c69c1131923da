# The layout-tree checks lay text out and draw it over real fonts from the device-font folder
# that the font code's build step makes.
function(qz_tree_link_checks)
  if(TARGET render_tree_tests AND TARGET qz_device_font_links AND QZ_DEVICE_FONT_DIR)
    add_dependencies(render_tree_tests qz_device_font_links)
    target_compile_definitions(render_tree_tests PRIVATE QZ_DEVICE_FONT_DIR="${QZ_DEVICE_FONT_DIR}")
  endif()
endfunction()
cmake_language(DEFER CALL qz_tree_link_checks)

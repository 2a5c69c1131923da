# The canvas checks draw text with a Debian font reached through the device-font folder that
# the font code's build step makes, and compare with FreeType and cairo-ft used directly.
function(qz_graphics_link_checks)
  if(TARGET render_graphics_tests AND TARGET qz_device_font_links AND QZ_DEVICE_FONT_DIR)
    add_dependencies(render_graphics_tests qz_device_font_links)
    target_compile_definitions(render_graphics_tests
                               PRIVATE QZ_DEVICE_FONT_DIR="${QZ_DEVICE_FONT_DIR}")
  endif()
endfunction()
cmake_language(DEFER CALL qz_graphics_link_checks)

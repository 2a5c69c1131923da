# The style checks resolve fonts through the device-font folder that the font code's build
# step makes.
function(qz_content_link_checks)
  foreach(t render_content_tests bench_render_properties)
    if(TARGET ${t} AND TARGET qz_device_font_links AND QZ_DEVICE_FONT_DIR)
      add_dependencies(${t} qz_device_font_links)
      target_compile_definitions(${t} PRIVATE QZ_DEVICE_FONT_DIR="${QZ_DEVICE_FONT_DIR}")
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL qz_content_link_checks)

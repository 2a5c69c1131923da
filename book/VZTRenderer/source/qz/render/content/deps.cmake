# The style checks resolve fonts through the device-font folder that the font code's build
# step makes.
function(qz_content_link_checks)
  qz_render_use_device_fonts(render_content_tests bench_render_properties)
endfunction()
cmake_language(DEFER CALL qz_content_link_checks)

# The layout-tree and drawing checks and the page-drawing and story-layout benchmarks lay text out
# (and draw it) over real fonts from the device-font folder that the font code's build step makes.
function(qz_tree_link_checks)
  qz_render_use_device_fonts(render_tree_tests text_page_draw_bench tree_queries_bench
                             story_layout_bench)
endfunction()
cmake_language(DEFER CALL qz_tree_link_checks)

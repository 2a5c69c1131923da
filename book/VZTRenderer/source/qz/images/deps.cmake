# Codecs and drawing libraries of the images and canvas code, and the reference libraries
# their checks compare against.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QZ_CAIRO REQUIRED IMPORTED_TARGET cairo)
target_link_libraries(libbookrender PRIVATE PNG::PNG JPEG::JPEG Threads::Threads)
pkg_check_modules(QZ_JXR REQUIRED IMPORTED_TARGET libjxr)
pkg_check_modules(QZ_DE265 REQUIRED IMPORTED_TARGET libde265)
target_link_libraries(libbookrender PUBLIC PkgConfig::QZ_CAIRO)
target_link_libraries(libbookrender PRIVATE PkgConfig::QZ_JXR PkgConfig::QZ_DE265)
# The JPEG XR library's header defines min and max as macros: its decoder never shares a unity
# batch with other files.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/JxrDecoder.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# The checks are made after this file is read; link them once the directory is done.
function(qz_images_link_checks)
  foreach(t render_images_tests render_images_tsan_tests render_graphics_tests png_decoder_fuzzer jpeg_decoder_fuzzer)
    if(TARGET ${t})
      target_link_libraries(${t} PRIVATE PNG::PNG JPEG::JPEG ZLIB::ZLIB Threads::Threads)
    endif()
  endforeach()
  # The BPG checks compare with libde265 decoding the same HEVC stream.
  foreach(t render_images_tests bpg_container_fuzzer bench_bpg_decode)
    if(TARGET ${t})
      target_link_libraries(${t} PRIVATE PkgConfig::QZ_DE265)
    endif()
  endforeach()
  if(TARGET bench_image_resample)
    pkg_check_modules(QZ_MAGICK IMPORTED_TARGET MagickWand)
    target_link_libraries(bench_image_resample PRIVATE PNG::PNG JPEG::JPEG)
    if(QZ_MAGICK_FOUND)
      target_link_libraries(bench_image_resample PRIVATE PkgConfig::QZ_MAGICK)
      target_compile_definitions(bench_image_resample PRIVATE QZ_HAVE_MAGICK=1)
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL qz_images_link_checks)

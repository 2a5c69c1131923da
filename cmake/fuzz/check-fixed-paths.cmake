# Fails when a fuzz harness names a fixed place in /tmp or /dev/shm: harnesses write below
# the folder FuzzScratch.h makes under TMPDIR.
# Usage: cmake -DROOT=<source folder> -P check-fixed-paths.cmake
file(GLOB_RECURSE harnesses RELATIVE "${ROOT}" "${ROOT}/*.cpp" "${ROOT}/*.h")
list(FILTER harnesses INCLUDE REGEX "/fuzz/")
list(FILTER harnesses EXCLUDE REGEX "^(build[^/]*|cmake)/")
set(found "")
foreach(file IN LISTS harnesses)
  file(STRINGS "${ROOT}/${file}" lines REGEX "\"/tmp|\"/dev/shm")
  if(lines)
    string(APPEND found "${file}: ${lines}\n")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "fuzz harnesses with fixed temporary paths:\n${found}")
endif()

# The warnings every target of the project compiles with: the programs, the
# layers, the tests, the benchmarks and the fuzz targets. The werror preset
# turns them into errors (CMAKE_COMPILE_WARNING_AS_ERROR).
if(NOT TARGET rowquill_warnings)
  add_library(rowquill_warnings INTERFACE)
  if(MSVC)
    # A native Windows build with Visual C++ (the windows preset).
    target_compile_options(rowquill_warnings INTERFACE /W4 /utf-8)
  else()
    target_compile_options(rowquill_warnings INTERFACE
      -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
      -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual)
  endif()
endif()

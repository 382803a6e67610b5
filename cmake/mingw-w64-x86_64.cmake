# Cross build for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread
# model, which std::thread and std::mutex need). Programs are linked
# statically, so a built .exe runs on Windows, or under Wine, on its own.
# Tests run under Wine through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ROWQUILL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ROWQUILL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ROWQUILL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ROWQUILL_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ROWQUILL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(ROWQUILL_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ROWQUILL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ROWQUILL_WINE})
endif()

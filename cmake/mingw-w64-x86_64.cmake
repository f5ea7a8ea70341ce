# Cross-building the Windows console programs with mingw-w64 (the POSIX-threads
# flavour, which std::thread and the rest of the C++ library need):
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KESTRO_MINGW_PREFIX x86_64-w64-mingw32)

find_program(CMAKE_CXX_COMPILER NAMES ${KESTRO_MINGW_PREFIX}-g++-posix ${KESTRO_MINGW_PREFIX}-g++ REQUIRED)
# GoogleTest's project also asks for C.
find_program(CMAKE_C_COMPILER NAMES ${KESTRO_MINGW_PREFIX}-gcc-posix ${KESTRO_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KESTRO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KESTRO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and tools run the .exe files through wine.
find_program(KESTRO_WINE NAMES wine)
if(KESTRO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTRO_WINE})
endif()

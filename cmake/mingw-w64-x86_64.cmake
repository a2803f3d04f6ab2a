# Cross-building for 64-bit Windows with Debian's mingw-w64 (packages
# gcc-mingw-w64-x86-64 and g++-mingw-w64-x86-64):
#     cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake -DPATHWICK_VIEWER=OFF
# The POSIX-threads compilers, whose C++ library has std::thread; the marker
# library itself uses no threads. Programs run under wine, which finds the
# DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MingwPrefix x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${MingwPrefix}-gcc-posix ${MingwPrefix}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${MingwPrefix}-g++-posix ${MingwPrefix}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${MingwPrefix}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MingwPrefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

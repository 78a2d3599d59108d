# Cross-building for Windows with Debian's mingw-w64, for the processor that the including file
# sets (CMAKE_SYSTEM_PROCESSOR: x86_64 for 64-bit, i686 for 32-bit). The posix thread model is
# taken, since GoogleTest needs std::mutex; everything is linked statically, so the program needs no
# DLL beyond those of Windows itself.
set(CMAKE_SYSTEM_NAME Windows)
set(TUPLETS_MINGW_PREFIX ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${TUPLETS_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TUPLETS_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TUPLETS_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TUPLETS_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Host .pc files describe host libraries.
set(ENV{PKG_CONFIG_LIBDIR} "")

# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers. The
# -posix compilers are the ones whose C++ library has std::thread and
# std::mutex (package g++-mingw-w64-x86-64-posix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(TRAKVUE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TRAKVUE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRAKVUE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TRAKVUE_MINGW_TRIPLE}-windres)
set(CMAKE_ASM_NASM_OBJECT_FORMAT win64)

# Headers and libraries of the target come from the MinGW tree (zlib) and
# from the prefix where the build installs the third-party libraries it
# builds itself (CMAKE_PREFIX_PATH), never from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TRAKVUE_MINGW_TRIPLE})
if(TRAKVUE_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TRAKVUE_WINDOWS_PREFIX})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TRAKVUE_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run through Wine (ctest, gtest_discover_tests).
find_program(TRAKVUE_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT TRAKVUE_WINE)
  find_program(TRAKVUE_WINE NAMES wine64 wine)
endif()
if(TRAKVUE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TRAKVUE_WINE})
endif()

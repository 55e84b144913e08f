// What the platform library exports: TRAKVUE_PLATFORM_BUILDING is defined
// while the library itself is built, TRAKVUE_PLATFORM_SHARED for its users
// (the CMake target passes it on). None of the platform headers includes a
// system header, so the code above them stays portable; the sources under
// platform/src are the only ones that talk to the operating system.
#pragma once

#if defined(_WIN32)
#  if defined(TRAKVUE_PLATFORM_BUILDING)
#    define PLATFORM_API __declspec(dllexport)
#  elif defined(TRAKVUE_PLATFORM_SHARED)
#    define PLATFORM_API __declspec(dllimport)
#  endif
#elif defined(TRAKVUE_PLATFORM_BUILDING) || defined(TRAKVUE_PLATFORM_SHARED)
#  define PLATFORM_API __attribute__((visibility("default")))
#endif
#ifndef PLATFORM_API
#  define PLATFORM_API
#endif

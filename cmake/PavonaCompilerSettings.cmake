# Compiler settings shared by every target of the project.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

add_compile_options(-Wall -Wextra)
# The CI build (./test, .ci/run) is strict: warnings are errors, and each layer's headers are
# reachable only through its target, so an include against the arrows fails to compile.
# Third-party headers come in as system headers, so their warnings stay out.
option(PAVONA_STRICT "Warnings are errors; layer headers only through their targets" OFF)
if(PAVONA_STRICT)
  add_compile_options(-Werror)
endif()
# GCC 12 reports impossible overlaps inside libstdc++'s std::string at -O2 and above
# (a known false positive of that release); it says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()

if(PAVONA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(PAVONA_TSAN)
  if(PAVONA_SANITIZE)
    message(FATAL_ERROR "PAVONA_TSAN and PAVONA_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Everything includes by project-rooted path: "engine/im.h", "platform/Log.h". In the strict
# build a layer's folder is reachable only through its target (PavonaLayers.cmake), and the
# tools, tests and benchmarks folders everywhere.
include(PavonaLayers)
if(PAVONA_STRICT)
  pavona_include_root(support tools tests bench)
  include_directories(${PAVONA_INCLUDE_ROOTS}/support)
else()
  include_directories(${PROJECT_SOURCE_DIR})
endif()

# LLVM's linker, where installed, links the large sanitizer test programs in a third of the
# time the default one takes.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld PAVONA_HAVE_LLD)
if(PAVONA_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Sources of a target are compiled a few at a time in one unit: the standard and GoogleTest
# headers every file includes, and the templates they instantiate, are then parsed and
# generated once per batch instead of once per file. Off by default, for quick one-file
# rebuilds; on in ./test.
option(PAVONA_UNITY "Compile each target's sources in batches (unity build)" OFF)
if(PAVONA_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(PAVONA_UNITY_BATCH 8 CACHE STRING "Sources per unity batch (0: a whole target in one)")
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${PAVONA_UNITY_BATCH})
endif()

# Reuse objects across build trees and checkouts when ccache is there (it is optional).
find_program(PAVONA_CCACHE ccache)
if(PAVONA_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${PAVONA_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${PAVONA_CCACHE})
endif()

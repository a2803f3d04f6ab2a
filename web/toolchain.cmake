# The web preset's toolchain: Emscripten's own CMake toolchain, found the way
# a machine has it: from emsdk (EMSDK, as emsdk_env.sh sets it), from
# EMSCRIPTEN (the folder that holds emcc), from the emcc on the PATH (Homebrew,
# a hand-made install, or emcmake's), or in Debian's emscripten package.
set(PathwickEmscriptenPlaces)
if(DEFINED ENV{EMSDK})
  list(APPEND PathwickEmscriptenPlaces "$ENV{EMSDK}/upstream/emscripten")
endif()
if(DEFINED ENV{EMSCRIPTEN})
  list(APPEND PathwickEmscriptenPlaces "$ENV{EMSCRIPTEN}")
endif()
find_program(PATHWICK_EMCC emcc)
if(PATHWICK_EMCC)
  # Debian's /usr/bin/emcc and Homebrew's are links into the folder that
  # holds the rest of Emscripten.
  file(REAL_PATH "${PATHWICK_EMCC}" PathwickEmcc)
  get_filename_component(PathwickEmccFolder "${PathwickEmcc}" DIRECTORY)
  list(APPEND PathwickEmscriptenPlaces "${PathwickEmccFolder}")
endif()
list(APPEND PathwickEmscriptenPlaces /usr/share/emscripten /usr/lib/emscripten)

foreach(Place IN LISTS PathwickEmscriptenPlaces)
  if(EXISTS "${Place}/cmake/Modules/Platform/Emscripten.cmake")
    include("${Place}/cmake/Modules/Platform/Emscripten.cmake")
    return()
  endif()
endforeach()
string(REPLACE ";" ", " Searched "${PathwickEmscriptenPlaces}")
message(FATAL_ERROR "The web build needs Emscripten, and there is none here (looked in: ${Searched}). "
                    "Install it (Debian: sudo apt-get install emscripten; or emsdk, then source emsdk_env.sh), "
                    "or name it: EMSDK=/path/to/emsdk, or run cmake through emcmake.")

# find_package(pathwick-marker): pathwick::marker, the shared library, and
# pathwick::marker_static. The static one brings its -lm along.
include("${CMAKE_CURRENT_LIST_DIR}/pathwick-marker-targets.cmake")

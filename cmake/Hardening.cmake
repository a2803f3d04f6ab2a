# The tree's own warnings, sanitizers and hardening (included by the top-level
# CMakeLists.txt when it is the top-level project): each flag only where the
# compiler or linker takes it, so that the same tree builds with gcc, clang,
# emcc and mingw-w64.
include(CheckCCompilerFlag)
include(CheckCSourceCompiles)

add_compile_options(-Wall -Wextra)
if(PATHWICK_WERROR)
  add_compile_options(-Werror)
endif()

if(PATHWICK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  return()
endif()
if(NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$" OR EMSCRIPTEN)
  return()
endif()

# The hardening Debian builds its own packages with (dpkg-buildflags). On
# Windows the stack protector and _FORTIFY_SOURCE call into libssp, which the
# static library's users would then have to link, so mingw-w64 builds go
# without them.
set(CMAKE_REQUIRED_FLAGS "-Wformat -Werror=format-security")
check_c_source_compiles("int main(void) { return 0; }" PathwickFormatChecks)
unset(CMAKE_REQUIRED_FLAGS)
if(PathwickFormatChecks)
  add_compile_options(-Wformat -Werror=format-security)
endif()
if(NOT WIN32)
  check_c_compiler_flag(-fstack-protector-strong PathwickStackProtector)
  if(PathwickStackProtector)
    add_compile_options(-fstack-protector-strong)
  endif()
  # Flags that already set it (CFLAGS from dpkg-buildflags, a compiler that
  # defines it itself) win: a second definition would only warn.
  check_c_source_compiles("#ifdef _FORTIFY_SOURCE\n#error set\n#endif\nint main(void) { return 0; }"
                          PathwickFortifyUnset)
  if(PathwickFortifyUnset AND NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE}" MATCHES "_FORTIFY_SOURCE")
    add_compile_options(-D_FORTIFY_SOURCE=2)
  endif()
endif()
set(CMAKE_REQUIRED_LINK_OPTIONS LINKER:-z,relro LINKER:-z,now)
check_c_source_compiles("int main(void) { return 0; }" PathwickRelro)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(PathwickRelro)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

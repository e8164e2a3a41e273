# The Windows build (cmake/mingw-w64.cmake). Debian ships no {fmt} for mingw,
# so it is used header-only from Debian's headers, reached through a
# build-local include directory that holds nothing but a link to them (the
# host's /usr/include must stay out of a cross build).
set(_fmt_include ${CMAKE_BINARY_DIR}/fmt-include)
if(NOT EXISTS ${_fmt_include}/fmt/format.h)
  if(NOT EXISTS /usr/include/fmt/format.h)
    message(FATAL_ERROR "the Windows build uses {fmt} header-only from /usr/include/fmt (libfmt-dev)")
  endif()
  file(MAKE_DIRECTORY ${_fmt_include})
  file(CREATE_LINK /usr/include/fmt ${_fmt_include}/fmt SYMBOLIC)
endif()
add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt INTERFACE ${_fmt_include})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)

# Windows 10 API level; no min/max macros; mingw's localtime_r.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX _POSIX_THREAD_SAFE_FUNCTIONS)

# The modules that build for Windows so far (no yaml-cpp, SQLite and the
# rest for mingw yet).
set(KESTRUNE_MODULES common eventlog platform)

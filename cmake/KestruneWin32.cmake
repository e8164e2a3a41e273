# The Windows build (cmake/mingw-w64.cmake): its libraries come from
# scripts/winlibs's cache. A missing one stops the configure step with the
# way to get it.
if(NOT KESTRUNE_WIN_CACHE OR NOT EXISTS "${KESTRUNE_WIN_CACHE}/use")
  message(FATAL_ERROR "no cross-built libraries in '${KESTRUNE_WIN_CACHE}': run scripts/deps (scripts/winlibs)")
endif()

# Windows 10 API level; no min/max macros; mingw's localtime_r.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX _POSIX_THREAD_SAFE_FUNCTIONS)

# libarchive as a static library needs its own define and zlib.
find_package(ZLIB REQUIRED)
find_package(LibArchive REQUIRED)
set_property(TARGET LibArchive::LibArchive APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LIBARCHIVE_STATIC)
set_property(TARGET LibArchive::LibArchive APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB bcrypt)

# Cross-compiles for 64-bit Windows with mingw-w64. The posix thread model is
# the one with std::thread; everything is linked statically so that no
# libwinpthread or libstdc++ DLL has to travel with the program.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# mingw's GCC 12 in C++23 emits the now constexpr type_info::operator== into
# objects that use shared_ptr, while the static libstdc++ defines it too (GCC
# bug 110572): both are the same function, so the linker may keep either.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--allow-multiple-definition")

# The libraries that scripts/winlibs cross-built from Debian's sources, one
# prefix per library under $KESTRUNE_WIN_CACHE (default ~/.cache/kestrune-win),
# linked from its use/ folder to the current versions.
if(NOT KESTRUNE_WIN_NO_CACHE)
  if(DEFINED ENV{KESTRUNE_WIN_CACHE})
    set(KESTRUNE_WIN_CACHE "$ENV{KESTRUNE_WIN_CACHE}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(KESTRUNE_WIN_CACHE "$ENV{XDG_CACHE_HOME}/kestrune-win")
  else()
    set(KESTRUNE_WIN_CACHE "$ENV{HOME}/.cache/kestrune-win")
  endif()
  file(GLOB _kestrune_win_libs LIST_DIRECTORIES true "${KESTRUNE_WIN_CACHE}/use/*")
  set(_kestrune_pc "")
  foreach(_link IN LISTS _kestrune_win_libs)
    file(REAL_PATH "${_link}" _prefix)
    list(APPEND CMAKE_FIND_ROOT_PATH "${_prefix}")
    list(APPEND CMAKE_PREFIX_PATH "${_prefix}")
    list(APPEND _kestrune_pc "${_prefix}/lib/pkgconfig")
  endforeach()
  # pkg-config sees these libraries only, never the host's.
  string(REPLACE ";" ":" _kestrune_pc "${_kestrune_pc}")
  set(ENV{PKG_CONFIG_LIBDIR} "${_kestrune_pc}")
  set(ENV{PKG_CONFIG_PATH} "")
  # Static libraries only: the program must run without DLLs of its own.
  set(ZLIB_USE_STATIC_LIBS ON)
endif()

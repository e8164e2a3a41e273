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

# Text recognition reads Debian's fast German and English models
# (tesseract-ocr-deu, tesseract-ocr-eng); the Windows program finds them in a
# tessdata folder beside its executable. kestrune_ship_tessdata(target) copies
# them there after each link.
set(KESTRUNE_TESSDATA_LANGUAGES deu eng)
find_path(KESTRUNE_TESSDATA_DIR eng.traineddata
  PATHS /usr/share/tesseract-ocr/5/tessdata /usr/share/tesseract-ocr/4.00/tessdata
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
foreach(lang IN LISTS KESTRUNE_TESSDATA_LANGUAGES)
  if(NOT KESTRUNE_TESSDATA_DIR OR NOT EXISTS "${KESTRUNE_TESSDATA_DIR}/${lang}.traineddata")
    message(FATAL_ERROR "no ${lang}.traineddata in '${KESTRUNE_TESSDATA_DIR}': run scripts/deps (tesseract-ocr-${lang})")
  endif()
endforeach()

function(kestrune_ship_tessdata target)
  set(files "")
  foreach(lang IN LISTS KESTRUNE_TESSDATA_LANGUAGES)
    list(APPEND files "${KESTRUNE_TESSDATA_DIR}/${lang}.traineddata")
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:${target}>/tessdata"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${files} "$<TARGET_FILE_DIR:${target}>/tessdata/"
    VERBATIM)
endfunction()

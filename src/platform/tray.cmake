# The tray service: the shared half (tray.cpp) over ayatana AppIndicator on
# GTK 3 (Linux) or Shell_NotifyIconW (Windows); and the start-up error box,
# which wants the same toolkit.
if(NOT WIN32)
  pkg_check_modules(APPINDICATOR REQUIRED IMPORTED_TARGET ayatana-appindicator3-0.1)
  pkg_check_modules(TRAY_X11 REQUIRED IMPORTED_TARGET x11)
  kestrune_library(platform_tray
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tray.cpp ${CMAKE_CURRENT_LIST_DIR}/x11/tray_gtk.cpp
      ${CMAKE_CURRENT_LIST_DIR}/x11/notice_gtk.cpp
    LINKS kestrune::common
    PRIVATE_LINKS kestrune::platform PkgConfig::APPINDICATOR PkgConfig::TRAY_X11)
else()
  kestrune_library(platform_tray
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tray.cpp ${CMAKE_CURRENT_LIST_DIR}/win32/tray.cpp
      ${CMAKE_CURRENT_LIST_DIR}/win32/notice.cpp
    LINKS kestrune::common
    PRIVATE_LINKS kestrune::platform shell32 user32)
endif()

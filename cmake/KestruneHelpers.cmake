# Shared build helpers: warnings per target and one way to declare a test.

function(kestrune_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# kestrune_library(name SOURCES ... LINKS ...): a module's static library.
# LINKS is the list of what the module may use; a wrong include fails to link.
function(kestrune_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(kestrune_${name} STATIC ${A_SOURCES})
  add_library(kestrune::${name} ALIAS kestrune_${name})
  target_include_directories(kestrune_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(kestrune_${name} PUBLIC ${A_LINKS} PRIVATE ${A_PRIVATE_LINKS})
  kestrune_warnings(kestrune_${name})
endfunction()

# kestrune_test(name SOURCES ... LINKS ... LABELS ... [TIMEOUT s] [SERIAL]
# [WRAPPER command...]): one GoogleTest executable registered with CTest under
# the given labels; WRAPPER runs it through a command (e.g. a private desktop).
function(kestrune_test name)
  cmake_parse_arguments(A "SERIAL" "TIMEOUT" "SOURCES;LINKS;LABELS;ENV;WRAPPER" ${ARGN})
  # The ThreadSanitizer build holds only the tests labelled "threads".
  if(KESTRUNE_TSAN AND NOT "threads" IN_LIST A_LABELS)
    return()
  endif()
  # No GoogleTest in the Windows build.
  if(WIN32)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  kestrune_warnings(${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  add_test(NAME ${name} COMMAND ${A_WRAPPER} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "KESTRUNE_SOURCE_DIR=${PROJECT_SOURCE_DIR};KESTRUNE_BINARY_DIR=${PROJECT_BINARY_DIR};${A_ENV}")
  # Tests on the shared virtual desktop must not run beside each other: focus,
  # idle time and the global hotkey belong to one of them at a time.
  set(desktop_labels x11 e2e wine ui)
  foreach(l IN LISTS A_LABELS)
    if(l IN_LIST desktop_labels)
      set(A_SERIAL TRUE)
    endif()
  endforeach()
  if(A_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

# Shared build helpers: warnings per target and one way to declare a test.

function(kestrune_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# kestrune_module_includes(folder): the include root of the module in
# src/<folder>, made once per configure. It holds a link to each header of the
# folder and its subfolders (spelt as today, "db/db.h"), but not those of a
# subfolder that is a module of its own (a CMakeLists.txt of its own, e.g.
# platform/fake). A module sees another's headers only by linking it, so an
# include of a module it does not link fails to compile.
function(kestrune_module_includes folder out)
  string(REPLACE "/" "_" key "${folder}")
  set(root ${CMAKE_BINARY_DIR}/include/${key})
  set(${out} ${root} PARENT_SCOPE)
  get_property(done GLOBAL PROPERTY kestrune_includes_${key})
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY kestrune_includes_${key} TRUE)
  set(src ${PROJECT_SOURCE_DIR}/src/${folder})
  # CONFIGURE_DEPENDS: a header added or removed re-runs the configure step.
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${src} ${src}/*.h)
  file(GLOB_RECURSE own CONFIGURE_DEPENDS RELATIVE ${src} ${src}/CMakeLists.txt)
  list(REMOVE_ITEM own CMakeLists.txt)
  file(REMOVE_RECURSE ${root})
  foreach(h IN LISTS headers)
    set(foreign FALSE)
    foreach(sub IN LISTS own)
      get_filename_component(subdir ${sub} DIRECTORY)
      string(FIND "${h}" "${subdir}/" at)
      if(at EQUAL 0)
        set(foreign TRUE)
      endif()
    endforeach()
    if(NOT foreign)
      get_filename_component(dir ${root}/${folder}/${h} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${src}/${h} ${root}/${folder}/${h} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# kestrune_library(name SOURCES ... LINKS ... [FOLDER f]): a module's static
# library (without SOURCES, its headers only). LINKS is the list of what the module may use: its headers and
# theirs are all it can include. FOLDER is the module's folder below src/ when
# it is not the one of the CMakeLists.txt (a stand-in for another's headers).
function(kestrune_library name)
  cmake_parse_arguments(A "" "FOLDER" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  if(NOT A_FOLDER)
    file(RELATIVE_PATH A_FOLDER ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  kestrune_module_includes(${A_FOLDER} includes)
  if(NOT A_SOURCES)
    # Headers only (interfaces that several libraries implement).
    add_library(kestrune_${name} INTERFACE)
    add_library(kestrune::${name} ALIAS kestrune_${name})
    target_include_directories(kestrune_${name} INTERFACE ${includes})
    target_link_libraries(kestrune_${name} INTERFACE ${A_LINKS})
    return()
  endif()
  add_library(kestrune_${name} STATIC ${A_SOURCES})
  add_library(kestrune::${name} ALIAS kestrune_${name})
  target_include_directories(kestrune_${name} PUBLIC ${includes})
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
  # The tests' own helpers; the modules' headers come with the modules linked.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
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

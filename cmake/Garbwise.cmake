# Adds every direct subfolder of FOLDER that has its own CMakeLists.txt.
function(garbwise_add_folders folder)
  file(GLOB children LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/${folder}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# garbwise_library(NAME SOURCES ... [DEPS ...])
# One static library per source folder; headers are included as "folder/file.h" from src/.
# DEPS names every folder (and Qt module) that this folder's code uses itself. They are linked
# PRIVATE: a folder that uses another says so in its own DEPS instead of inheriting it.
function(garbwise_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "garbwise_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_SOURCES)
    # A folder whose sources are still to come: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# garbwise_test(NAME SOURCES ... [DEPS ...] [LABELS ...])
# A GoogleTest program registered with CTest; it runs in its own scratch-friendly folder.
# LABELS: "gui" for tests of windows on Qt's offscreen platform, "e2e" for the real programs
# (on Xvfb); CI runs those again and again to catch a test that fails now and then.
function(garbwise_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} garbwise_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  # The discovered tests' properties are written out as one flat list of names and values (CMake
  # 3.25), so a value may not hold a list: ENVIRONMENT holds one variable, and LABELS one label and
  # only when there is one. The test support finds its inputs and output folder by compiled-in
  # paths, and the fixtures that start the editor give it a state folder of their own.
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ${properties})
endfunction()

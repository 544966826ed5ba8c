# Helpers shared by the subsystem folders.
#
# vexamo_core_library(<name> SOURCES ... [DEPS ...])
#   Static library vexamo_<name>_core, standard C++ only: Qt is not on its include path,
#   so a stray Qt include fails to build. Every such library joins the interface vexamo_core.
# vexamo_ui_library(<name> SOURCES ... [DEPS ...])
#   Static library vexamo_<name>_ui with Qt Widgets; joins the interface vexamo_ui.
# vexamo_core_test(<name> SOURCES ... [DEPS ...] [LABELS ...] [PROCESS <filter>]
#                  [EXTERNAL <filter>])
#   GoogleTest executable <name> linked with its DEPS only, registered with CTest.
#   LABELS process (or external) labels every test of the executable; PROCESS names the
#   tests that start other processes (CTest label "process"), EXTERNAL
#   those that need an outside program such as LibreOffice or pdftotext (label "external"),
#   each as a --gtest_filter pattern ("Suite.*:Other.Name", "*" for all).
#   "ctest -LE 'process|external|package'" then runs the quick rest.
# vexamo_ui_test(<name> SOURCES ... [DEPS ...] [LABELS ...] [PROCESS <filter>] [EXTERNAL <filter>])
#   The same for window tests: a QApplication runs headless (its main pins the Spanish locale).

add_library(vexamo_core INTERFACE)
add_library(vexamo_ui INTERFACE)
set(VEXAMO_SRC ${CMAKE_CURRENT_LIST_DIR}/../src)

function(vexamo_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(vexamo_${name}_core STATIC ${ARG_SOURCES})
  target_include_directories(vexamo_${name}_core PUBLIC ${VEXAMO_SRC})
  target_link_libraries(vexamo_${name}_core PUBLIC ${ARG_DEPS})
  set_target_properties(vexamo_${name}_core PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(vexamo_core INTERFACE vexamo_${name}_core)
endfunction()

function(vexamo_ui_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(vexamo_${name}_ui STATIC ${ARG_SOURCES})
  target_include_directories(vexamo_${name}_ui PUBLIC ${VEXAMO_SRC})
  target_link_libraries(vexamo_${name}_ui PUBLIC Qt6::Widgets ${ARG_DEPS})
  target_link_libraries(vexamo_ui INTERFACE vexamo_${name}_ui)
endfunction()

# Registers with CTest the tests of executable `name` that `filter` selects, with the label
# `label` (none when empty). Window tests run headless. gtest_discover_tests splits every
# property value at ";", so each property here takes one value only.
function(vexamo_add_gtests name ui filter label)
  # A test that skips (a missing outside program, say) shows as skipped in CTest, not passed.
  set(properties TIMEOUT 600 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  if(ui)
    list(APPEND properties ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
  if(label)
    list(APPEND properties LABELS ${label})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "${filter}"
    TEST_LIST ${name}_tests_${label} PROPERTIES ${properties})
endfunction()

# The tests of `name`, split by the LABELS, PROCESS and EXTERNAL arguments of vexamo_core_test.
function(vexamo_discover_tests name ui labels process external)
  if("process" IN_LIST labels)
    set(process "*")
  endif()
  if("external" IN_LIST labels)
    set(external "*")
    set(process "")
  endif()
  if(external)
    vexamo_add_gtests(${name} ${ui} "${external}" external)
  endif()
  if(process AND external)
    vexamo_add_gtests(${name} ${ui} "${process}-${external}" process)
  elseif(process)
    vexamo_add_gtests(${name} ${ui} "${process}" process)
  endif()
  if(process AND external)
    set(rest "-${process}:${external}")
  elseif(process OR external)
    set(rest "-${process}${external}")
  else()
    set(rest "*")
  endif()
  if(NOT rest STREQUAL "-*")
    vexamo_add_gtests(${name} ${ui} "${rest}" "")
  endif()
endfunction()

function(vexamo_core_test name)
  cmake_parse_arguments(ARG "" "PROCESS;EXTERNAL" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vexamo_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  vexamo_discover_tests(${name} OFF "${ARG_LABELS}" "${ARG_PROCESS}" "${ARG_EXTERNAL}")
endfunction()

function(vexamo_ui_test name)
  cmake_parse_arguments(ARG "" "PROCESS;EXTERNAL" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${VEXAMO_SRC}/../tests/support/UiTestMain.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vexamo_testsupport vexamo_ui_testsupport Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock)
  vexamo_discover_tests(${name} ON "${ARG_LABELS}" "${ARG_PROCESS}" "${ARG_EXTERNAL}")
endfunction()

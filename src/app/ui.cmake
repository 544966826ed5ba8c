vexamo_ui_library(app SOURCES
  src/app/BatchCommands.cpp
  src/app/ImportQueue.cpp
  src/app/MainMenus.cpp
  src/app/SessionState.cpp
  src/app/LogInCycle.cpp
  src/app/SettingsBinding.cpp
  src/app/TForm1.cpp
  src/app/TForm1Exchange.cpp
  src/app/TFormAcercaDe.cpp
  src/app/TFormAyuda.cpp
  src/app/VexamoApplication.cpp
  src/app/WindowPlacement.cpp
  src/app/FirstStart.cpp
  DEPS vexamo_app_core vexamo_demobank_builder vexamo_bank_ui vexamo_mtr_ui
       vexamo_quizformats_ui vexamo_users_ui vexamo_practice_ui vexamo_authoring_ui
       vexamo_documents_ui vexamo_learning_ui vexamo_learning_core
       vexamo_platform_ui)
# The HTML help is built into the program: "Ayuda..." shows it in a window of its own when
# the desktop cannot open "Vexamo.chm", wherever the data folder is.
qt_add_resources(vexamo_app_ui "help" PREFIX "/help" BASE data/help FILES data/help/Vexamo.html)

add_executable(vexamo src/app/main.cpp)
target_link_libraries(vexamo PRIVATE vexamo_app_ui)
# An installed program finds its shared files (demo bank sources, background picture) in
# ../share/vexamo; one that runs from its build takes them from the source tree.
include(GNUInstallDirs)
file(RELATIVE_PATH VEXAMO_INSTALLED_RESOURCES ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/vexamo)
target_compile_definitions(vexamo PRIVATE
  VEXAMO_VERSION="${PROJECT_VERSION}"
  VEXAMO_INSTALLED_RESOURCES="${VEXAMO_INSTALLED_RESOURCES}"
  VEXAMO_BUILD_RESOURCES="${CMAKE_CURRENT_SOURCE_DIR}/data")
if(VEXAMO_SANITIZE)
  target_sources(vexamo PRIVATE src/app/LeakSuppressions.cpp)
endif()

# A start of the program that answers its own log-in and prints what it would import, run as
# its own process by the import queue's tests.
add_executable(import_queue_start src/app/ImportQueueStart.cpp)
target_link_libraries(import_queue_start PRIVATE vexamo_app_ui)

vexamo_ui_test(app_ui_tests
  SOURCES src/app/TForm1Test.cpp src/app/TForm1SettingsTest.cpp src/app/MainMenusTest.cpp
          src/app/SessionStateTest.cpp src/app/LogInCycleTest.cpp
          src/app/SettingsBindingTest.cpp src/app/VexamoApplicationTest.cpp
          src/app/WindowPlacementTest.cpp src/app/ImportQueueTest.cpp
          src/app/ImportQueueProcessTest.cpp src/app/FirstStartTest.cpp src/app/ProgramStartTest.cpp
          src/app/BatchCommandsTest.cpp src/app/AccessibilityAuditTest.cpp
  DEPS vexamo_app_ui
  PROCESS "ProgramStart.*:*ImportQueueProcesses.*:*ImportQueueFromTheProgram.*:BatchCommandsTest.*:MainWindowSecondStart.*:MainWindowTest.SecondStartInAnotherProcessReachesTheImportQueueWhole"
  EXTERNAL "MainWindowTest.AGuestTakesANewlyDrawnTestAsPdfAndToTheWordProcessor:SessionStateLearning.OnTheServerTheDataFolderGetsNoRecordFile")
target_compile_definitions(app_ui_tests PRIVATE
  VEXAMO_SINGLE_INSTANCE_SENDER="$<TARGET_FILE:single_instance_sender>"
  VEXAMO_PROGRAM="$<TARGET_FILE:vexamo>"
  VEXAMO_IMPORT_QUEUE_START="$<TARGET_FILE:import_queue_start>")
add_dependencies(app_ui_tests single_instance_sender vexamo import_queue_start)

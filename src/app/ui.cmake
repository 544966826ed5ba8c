vexamo_ui_library(app SOURCES
  src/app/TForm1.cpp
  src/app/TFormAcercaDe.cpp
  src/app/TFormAyuda.cpp
  src/app/VexamoApplication.cpp
  DEPS vexamo_bank_ui vexamo_users_ui vexamo_practice_ui vexamo_authoring_ui vexamo_interchange_ui vexamo_documents_ui
       vexamo_platform_ui)
# The HTML help is built into the program: "Ayuda..." shows it in a window of its own when
# the desktop cannot open "Vexamo.chm", wherever the data folder is.
qt_add_resources(vexamo_app_ui "help" PREFIX "/help" BASE data/help FILES data/help/Vexamo.html)

add_executable(vexamo src/app/main.cpp)
target_link_libraries(vexamo PRIVATE vexamo_app_ui)
if(VEXAMO_SANITIZE)
  target_sources(vexamo PRIVATE src/app/LeakSuppressions.cpp)
endif()

vexamo_ui_test(app_ui_tests
  SOURCES src/app/TForm1Test.cpp src/app/VexamoApplicationTest.cpp
  DEPS vexamo_app_ui)
target_compile_definitions(app_ui_tests PRIVATE
  VEXAMO_SINGLE_INSTANCE_SENDER="$<TARGET_FILE:single_instance_sender>"
  VEXAMO_PROGRAM="$<TARGET_FILE:vexamo>")
add_dependencies(app_ui_tests single_instance_sender vexamo)

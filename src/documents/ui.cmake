vexamo_ui_library(documents SOURCES
  src/documents/DocumentOptionsPanel.cpp
  src/documents/BackgroundPictureFile.cpp
  DEPS vexamo_platform_ui vexamo_documents_core Qt6::Gui)

vexamo_ui_test(documents_ui_tests
  SOURCES src/documents/DocumentOptionsPanelTest.cpp src/documents/BackgroundPictureFileTest.cpp
  DEPS vexamo_documents_ui)
target_compile_definitions(documents_ui_tests PRIVATE
  VEXAMO_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/../../data")

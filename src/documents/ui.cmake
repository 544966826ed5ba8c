vexamo_ui_library(documents SOURCES
  src/documents/DocumentOptionsPanel.cpp
  src/documents/BackgroundPictureFile.cpp
  src/documents/ExportFolder.cpp
  DEPS vexamo_platform_ui vexamo_documents_core Qt6::Gui)

vexamo_ui_test(documents_ui_tests
  SOURCES src/documents/DocumentOptionsPanelTest.cpp src/documents/ExportFolderTest.cpp
  DEPS vexamo_documents_ui)

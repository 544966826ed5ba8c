vexamo_ui_library(documents SOURCES
  src/documents/DocumentOptionsPanel.cpp
  src/documents/BackgroundPictureFile.cpp
  src/documents/DocumentPainter.cpp
  src/documents/ExportFolder.cpp
  src/documents/TestDocumentCommands.cpp
  DEPS vexamo_platform_ui vexamo_documents_core vexamo_practice_ui Qt6::Gui Qt6::PrintSupport)

vexamo_ui_test(documents_ui_tests
  SOURCES src/documents/DocumentOptionsPanelTest.cpp src/documents/BackgroundPictureFileTest.cpp
          src/documents/ExportFolderTest.cpp src/documents/DocumentPainterTest.cpp
          src/documents/TestDocumentCommandsTest.cpp
  DEPS vexamo_documents_ui vexamo_practice_ui vexamo_practice_core vexamo_authoring_ui
       vexamo_authoring_core vexamo_bank_ui vexamo_users_core
  EXTERNAL "DocumentPainterTest.*:*PageFramesTest.*:*TwoHundredQuestionsTest.*:*LigatureTest.*:TestDocumentCommandsTest.ExportPrintAndPdfMidTestThenGivingUpRecordsOnlyWhatWasShown:TestDocumentCommandsTest.PdfGoesWhereTheUserSaysWithItsExtension")
target_compile_definitions(documents_ui_tests PRIVATE
  VEXAMO_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/../../data")

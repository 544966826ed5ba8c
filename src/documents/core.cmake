vexamo_core_library(documents SOURCES
  src/documents/TestDocument.cpp
  src/documents/ComposeTestDocument.cpp
  src/documents/RtfWriter.cpp
  src/documents/PictureWash.cpp
  DEPS vexamo_practice_core)

vexamo_core_test(documents_core_tests
  SOURCES src/documents/ComposeTestDocumentTest.cpp src/documents/RtfWriterTest.cpp
    src/documents/PictureWashTest.cpp
  DEPS vexamo_documents_core)
target_compile_definitions(documents_core_tests PRIVATE
  VEXAMO_DOCUMENTS_TESTDATA="${CMAKE_CURRENT_LIST_DIR}/testdata")

# The RTF through LibreOffice Writer and poppler (skipped where they are missing).
vexamo_core_test(documents_libreoffice_tests
  SOURCES src/documents/RtfLibreOfficeTest.cpp
  DEPS vexamo_documents_core
  EXTERNAL "*")
target_compile_definitions(documents_libreoffice_tests PRIVATE
  VEXAMO_DOCUMENTS_TESTDATA="${CMAKE_CURRENT_LIST_DIR}/testdata"
  VEXAMO_BUILD_DIR="${CMAKE_BINARY_DIR}")

# The background picture lives in the data folder, which is the build folder when run from it.
configure_file("${CMAKE_CURRENT_LIST_DIR}/../../data/Vexamo fondo.jpg"
  "${CMAKE_BINARY_DIR}/Vexamo fondo.jpg" COPYONLY)

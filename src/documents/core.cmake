vexamo_core_library(documents SOURCES
  src/documents/TestDocument.cpp
  src/documents/ComposeTestDocument.cpp
  src/documents/RtfWriter.cpp
  src/documents/PictureWash.cpp
  DEPS vexamo_practice_core)

vexamo_core_test(documents_core_tests
  SOURCES src/documents/ComposeTestDocumentTest.cpp
  DEPS vexamo_documents_core)

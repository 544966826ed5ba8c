vexamo_core_library(documents SOURCES
  src/documents/TestDocument.cpp
  src/documents/ComposeTestDocument.cpp
  src/documents/RtfWriter.cpp
  src/documents/PictureWash.cpp
  DEPS vexamo_practice_core)

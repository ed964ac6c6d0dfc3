# The spreadsheet readers of the import (no windows in them): listed once,
# for the exchange layer and for the fuzz tree, which builds them alone.
set(RODO_SHEET_READER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/src/csv_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/csv_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ods_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/sheet_bounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/sheet_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/xlsx_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/xml_scanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/zip_entry.cpp)

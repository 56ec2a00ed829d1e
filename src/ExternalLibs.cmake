# libxlsxwriter writes .xlsx; it is loaded when the first workbook is written
# (platform/SpreadsheetWriter.cpp), so only its headers are needed here. Workbooks are read only by
# the helper in sheethelper/.
pkg_check_modules(XLSXWRITER REQUIRED xlsxwriter)
target_include_directories(tarvel_logic PRIVATE ${XLSXWRITER_INCLUDE_DIRS})

# Scanned forms: OpenCV levels the picture and finds its lines, Tesseract reads its printed words.
# Their libraries take longer to load than all the others together, so the reading is a module
# that the program loads when it first reads a scan (FormScanModule); the tests of the reading
# link its code directly.
find_package(OpenCV REQUIRED COMPONENTS core imgproc)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract)
add_library(tarvel_formscan_code OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/templates/FormScan.cpp)
set_target_properties(tarvel_formscan_code PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(tarvel_formscan_code PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(tarvel_formscan_code SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_link_libraries(tarvel_formscan_code PUBLIC Qt6::Core Qt6::Gui opencv_core opencv_imgproc
                                                  PkgConfig::TESSERACT)
add_library(tarvel-formscan MODULE)
target_link_libraries(tarvel-formscan PRIVATE tarvel_formscan_code)
set_target_properties(tarvel-formscan PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
# The few functions of the program the module calls are exported by every executable that links
# the logic; nothing else is, so that starting stays as cheap as before.
target_link_options(tarvel_logic INTERFACE
                    "LINKER:--dynamic-list=${CMAKE_CURRENT_SOURCE_DIR}/templates/FormScanHost.list")

# libxlsxwriter writes .xlsx. Workbooks are read only by the helper in sheethelper/.
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
target_link_libraries(tarvel_logic PRIVATE PkgConfig::XLSXWRITER)
# Scanned forms: OpenCV levels the picture and finds its lines, Tesseract reads its printed words.
find_package(OpenCV REQUIRED COMPONENTS core imgproc)
target_link_libraries(tarvel_logic PRIVATE opencv_core opencv_imgproc)
target_include_directories(tarvel_logic SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract)
target_link_libraries(tarvel_logic PRIVATE PkgConfig::TESSERACT)

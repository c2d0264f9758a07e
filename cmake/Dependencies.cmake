# Every outside library the programs link, found once for all targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets OpenGL SerialPort Test)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(GIF REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(pugixml REQUIRED)

pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLU REQUIRED IMPORTED_TARGET glu)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(ECCODES REQUIRED IMPORTED_TARGET eccodes)
# Debian's eccodes.pc names an include folder that does not exist; the header is in the
# multiarch folder.
find_path(ECCODES_HEADER_DIR eccodes.h REQUIRED)
set_target_properties(PkgConfig::ECCODES PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ECCODES_HEADER_DIR})
# degrib decodes JPEG 2000 packed fields with OpenJPEG, the library ecCodes itself uses.
pkg_check_modules(OPENJPEG REQUIRED IMPORTED_TARGET libopenjp2)

find_library(SHAPELIB_LIBRARY NAMES shp REQUIRED)
find_path(SHAPELIB_INCLUDE_DIR shapefil.h REQUIRED)
add_library(shapelib::shp UNKNOWN IMPORTED)
set_target_properties(shapelib::shp PROPERTIES
  IMPORTED_LOCATION ${SHAPELIB_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${SHAPELIB_INCLUDE_DIR})

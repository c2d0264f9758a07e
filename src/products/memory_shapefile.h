#pragma once
// shapelib reading a shapefile whose parts are held in memory (downloaded bytes), so that a
// reader of shapefiles is a function of bytes like the program's other parsers.

#include <shapefil.h>

#include <string_view>

namespace sq {

// The bytes of a shapefile's parts: the shapes (.shp), their index (.shx) and the table (.dbf).
struct TShapefileBytes {
  std::string_view Shapes, Index, Table;
};

// shapelib handles reading Bytes. A handle is null when its parts do not read (the shapes need
// both .shp and .shx bytes). The bytes must outlive this object.
class TMemoryShapefile {
public:
  explicit TMemoryShapefile(const TShapefileBytes& Bytes);
  ~TMemoryShapefile();
  TMemoryShapefile(const TMemoryShapefile&) = delete;
  TMemoryShapefile& operator=(const TMemoryShapefile&) = delete;

  SHPHandle Shapes() const { return shapes_; }
  DBFHandle Table() const { return table_; }

private:
  SHPHandle shapes_ = nullptr;
  DBFHandle table_ = nullptr;
};

}  // namespace sq

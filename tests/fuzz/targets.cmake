# The fuzz targets: source name, the library it exercises, and its corpus folder under
# tests/fuzz/corpus/ (seeds and every crash reproducer found so far).
set(SQ_FUZZ_TARGETS
  shapefile_fuzz:sq_converter:shapefile
  table_fuzz:sq_tableferry:dbf
  grib_fuzz:sq_degrib:grib2
  placefile_fuzz:sq_engine:placefile
  warning_texts_fuzz:sq_products:warning_texts
  watch_feeds_fuzz:sq_products:watch_feeds
  alert_feed_fuzz:sq_products:alert_feed
  severe_texts_fuzz:sq_products:severe_texts)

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
  severe_texts_fuzz:sq_products:severe_texts
  grib_metadata_fuzz:sq_products:grib_metadata
  surface_analysis_fuzz:sq_products:surface_analysis
  local_radar_index_fuzz:sq_products:local_radar_index
  metar_csv_fuzz:sq_products:metar_csv
  ship_observations_fuzz:sq_products:ship_observations
  satellite_winds_fuzz:sq_products:satellite_winds
  earthquakes_fuzz:sq_products:earthquakes
  observation_tables_fuzz:sq_products:observation_tables
  buoy_records_fuzz:sq_products:buoy_records
  sequence_fuzz:sq_tools:sequence
  tropical_feeds_fuzz:sq_products:tropical_feeds
  atcf_decks_fuzz:sq_products:atcf_decks
  status_texts_fuzz:sq_mainwindow:status_texts
  local_weather_fuzz:sq_products:local_weather
  radar_status_fuzz:sq_products:radar_status
  geocode_answer_fuzz:sq_mainwindow:geocode_answer
  grid_rasters_fuzz:sq_products:grid_rasters)

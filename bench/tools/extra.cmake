# The encoder's benchmark needs only the encoder library, not the windows of sq_tools.
set_property(TARGET tools_mpeg_bench PROPERTY LINK_LIBRARIES sq_mpeg benchmark::benchmark_main)

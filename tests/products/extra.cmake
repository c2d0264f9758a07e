# The bridge tests start the real converters from the build.
add_dependencies(products_converter_bridge_test Vectorbarge Tableferry)

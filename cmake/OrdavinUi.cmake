# The user interface: built by Vite into the build folder (or taken from ORDAVIN_UI_DIST) and
# packed by tools/asset_packer into brotli streams in a generated source, the library
# ordavin_ui_assets. Included from src/CMakeLists.txt.
set(ORDAVIN_UI_DIST "" CACHE PATH
    "An already built user interface folder to embed instead of building ui/")
option(ORDAVIN_DEV_MODE "Load the user interface from the development server on port 1430" OFF)

if(ORDAVIN_UI_DIST)
  set(ui_dist ${ORDAVIN_UI_DIST})
  file(GLOB_RECURSE ui_inputs CONFIGURE_DEPENDS ${ui_dist}/*)
else()
  set(ui_dir ${PROJECT_SOURCE_DIR}/ui)
  set(ui_dist ${CMAKE_CURRENT_BINARY_DIR}/ui-dist)
  file(GLOB_RECURSE ui_sources CONFIGURE_DEPENDS ${ui_dir}/src/* ${ui_dir}/public/*)
  # Each build folder gets its own output, so parallel builds never share ui/dist.
  add_custom_command(
    OUTPUT ${ui_dist}/index.html
    COMMAND ${CMAKE_COMMAND} -E env VITE_ORDAVIN_VERSION=${PROJECT_VERSION}
            ${ui_dir}/node_modules/.bin/vite build --logLevel warn --outDir ${ui_dist}
            --emptyOutDir
    WORKING_DIRECTORY ${ui_dir}
    DEPENDS ${ui_sources} ${ui_dir}/index.html ${ui_dir}/package.json
            ${ui_dir}/package-lock.json ${ui_dir}/vite.config.ts
    COMMENT "Building the user interface")
  set(ui_inputs ${ui_dist}/index.html)
endif()

set(ui_assets_source ${CMAKE_CURRENT_BINARY_DIR}/generated/ui_assets.cpp)
add_custom_command(
  OUTPUT ${ui_assets_source}
  COMMAND ordavin_asset_packer ${ui_dist} ${ui_assets_source}
  DEPENDS ordavin_asset_packer ${ui_inputs}
  COMMENT "Packing the user interface into the host")
add_library(ordavin_ui_assets STATIC ${ui_assets_source})
target_link_libraries(ordavin_ui_assets PUBLIC ordavin_core)

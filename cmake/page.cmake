# Builds the page with esbuild (page/build.mjs), compiles the translation catalogues
# beside it (po/, msgfmt) and embeds the result.
set(CORVANE_DIST_DIR ${CMAKE_BINARY_DIR}/dist)  # out of the source tree: several build folders may coexist
file(GLOB_RECURSE PAGE_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/page/src/*
  ${CMAKE_SOURCE_DIR}/page/public/*
  ${CMAKE_SOURCE_DIR}/page/index.html
  ${CMAKE_SOURCE_DIR}/page/build.mjs
  ${CMAKE_SOURCE_DIR}/page/package.json
  ${CMAKE_SOURCE_DIR}/po/*.po
  ${CMAKE_SOURCE_DIR}/po/LINGUAS
  ${CMAKE_SOURCE_DIR}/po/catalogue.mjs)

set(PAGE_STAMP ${CMAKE_CURRENT_BINARY_DIR}/page.stamp)
add_custom_command(
  OUTPUT ${PAGE_STAMP}
  COMMAND node ${CMAKE_SOURCE_DIR}/page/build.mjs --out ${CORVANE_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${PAGE_STAMP}
  DEPENDS ${PAGE_INPUTS}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/page
  COMMENT "Building the page with esbuild"
  VERBATIM)

set(GEN_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(CORVANE_GENERATED_ASSETS ${GEN_DIR}/asset_table.cpp ${GEN_DIR}/asset_blob.S)
add_custom_command(
  OUTPUT ${CORVANE_GENERATED_ASSETS} ${GEN_DIR}/assets.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GEN_DIR}
  COMMAND embed_assets ${CORVANE_DIST_DIR} ${GEN_DIR}
  DEPENDS ${PAGE_STAMP} embed_assets
  COMMENT "Compressing and embedding the page assets"
  VERBATIM)

# The application bundle: build-time configuration, the embedded asset table,
# its generator and its server. The shell links `tarn_bundle`.

add_library(tarn_bundle STATIC
  src/bundle/semver.cpp
)
target_include_directories(tarn_bundle PUBLIC
  ${CMAKE_CURRENT_SOURCE_DIR}/src
  ${CMAKE_CURRENT_SOURCE_DIR})

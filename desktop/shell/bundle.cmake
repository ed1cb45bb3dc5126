# The application bundle: build-time configuration, the embedded asset table,
# its generator and its server. The shell links `tarn_bundle`.

pkg_check_modules(TW_BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
pkg_check_modules(TW_SODIUM REQUIRED IMPORTED_TARGET libsodium)

set(TARN_DEV_STANDIN "" CACHE STRING
    "host:port of the local stand-in: a development build talks to it instead of the production hosts")

# The web root, as app_config.hpp names it relative to this folder.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/app_config.hpp TW_WEB_ROOT_LINE REGEX "WEB_ROOT = \"")
string(REGEX REPLACE ".*WEB_ROOT = \"([^\"]*)\".*" "\\1" TW_WEB_ROOT_REL "${TW_WEB_ROOT_LINE}")
get_filename_component(TW_WEB_ROOT "${CMAKE_CURRENT_SOURCE_DIR}/${TW_WEB_ROOT_REL}" ABSOLUTE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/app_config.hpp)

# The key hash and the plain C++ parts (lookup, decoding, the asset server).
include(${CMAKE_CURRENT_SOURCE_DIR}/bundle_core.cmake)

# The generator, run by the build over a web root.
add_library(tarn_embed_lib STATIC
  embed/script_hash.cpp
  embed/source_writer.cpp
  embed/table_builder.cpp
  embed/web_root.cpp
)
target_include_directories(tarn_embed_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/embed)
target_link_libraries(tarn_embed_lib PUBLIC tarn_bundle_hash PkgConfig::TW_BROTLI PkgConfig::TW_SODIUM)
add_executable(tarn_embed embed/main.cpp)
target_link_libraries(tarn_embed PRIVATE tarn_embed_lib)

# tarn_embed_web_root(NAME ROOT FUNCTION QUALITY OUT_VAR [STAGED_FROM SRC STAMP]):
# the sources of the table of ROOT, remade whenever a file of ROOT changes,
# appears or goes. A staged root is watched through its source folder.
function(tarn_embed_web_root name root function quality out_var)
  set(watched "${root}")
  set(extra "")
  if(ARGC GREATER 5)
    set(watched "${ARGV6}")
    set(extra "${ARGV7}")
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS FOLLOW_SYMLINKS LIST_DIRECTORIES false "${watched}/*")
  list(APPEND files ${extra})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  add_custom_command(
    OUTPUT ${out}/${name}.cpp ${out}/${name}.S ${out}/${name}.bin
    COMMAND tarn_embed --root ${root} --out-dir ${out} --name ${name} --function ${function} --quality ${quality}
    DEPENDS tarn_embed ${files}
    COMMENT "Embedding ${root}"
    VERBATIM)
  set_source_files_properties(${out}/${name}.S PROPERTIES OBJECT_DEPENDS ${out}/${name}.bin)
  set(${out_var} ${out}/${name}.cpp ${out}/${name}.S PARENT_SCOPE)
endfunction()

if(TARN_DEV_STANDIN)
  # The client learns its game origin from its own code, so a development
  # build embeds a copy of the web root that names the stand-in.
  set(TW_DEV_ROOT ${CMAKE_CURRENT_BINARY_DIR}/webroot-dev)
  set(TW_DEV_STAMP ${CMAKE_CURRENT_BINARY_DIR}/webroot-dev.stamp)
  file(GLOB_RECURSE TW_WEB_FILES CONFIGURE_DEPENDS FOLLOW_SYMLINKS LIST_DIRECTORIES false "${TW_WEB_ROOT}/*")
  add_custom_command(
    OUTPUT ${TW_DEV_STAMP}
    COMMAND ${CMAKE_COMMAND} -DSRC=${TW_WEB_ROOT} -DDST=${TW_DEV_ROOT}
            -DORIGIN=http://${TARN_DEV_STANDIN} -DSTAMP=${TW_DEV_STAMP}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/dev_web_root.cmake
    DEPENDS ${TW_WEB_FILES} ${CMAKE_CURRENT_SOURCE_DIR}/dev_web_root.cmake
    COMMENT "Staging the web root for the stand-in at ${TARN_DEV_STANDIN}"
    VERBATIM)
  set(TW_EMBEDDED_ROOT ${TW_DEV_ROOT})
  # Never shipped: a quick compression (the media, most of the bytes, are
  # compressed already), where the release's best one costs 17 CPU-seconds.
  tarn_embed_web_root(public_assets "${TW_DEV_ROOT}" tw::bundle::embedded_assets 5 TW_PUBLIC_ASSET_SOURCES
                      STAGED_FROM "${TW_WEB_ROOT}" ${TW_DEV_STAMP})
else()
  set(TW_EMBEDDED_ROOT ${TW_WEB_ROOT})
  tarn_embed_web_root(public_assets "${TW_WEB_ROOT}" tw::bundle::embedded_assets 11 TW_PUBLIC_ASSET_SOURCES)
endif()

# The bundle's icon file, when the build has one.
set(TW_ICON_FILE ${CMAKE_CURRENT_SOURCE_DIR}/icons/icon.ico)
file(GLOB TW_ICON_PRESENT CONFIGURE_DEPENDS ${TW_ICON_FILE})
if(TW_ICON_PRESENT)
  set(TW_ICON_INCBIN ".incbin \"${TW_ICON_FILE}\"")
else()
  set(TW_ICON_INCBIN "")
endif()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/embedded/icon_file.S CONTENT [=[
  .section .rodata.tw_icon_file,"a"
  .globl tw_icon_file
  .globl tw_icon_file_end
tw_icon_file:
  @TW_ICON_INCBIN@
tw_icon_file_end:
  .byte 0
  .section .note.GNU-stack,"",@progbits
]=] @ONLY)
if(TW_ICON_PRESENT)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/embedded/icon_file.S PROPERTIES OBJECT_DEPENDS ${TW_ICON_FILE})
endif()

add_library(tarn_bundle STATIC
  ${TW_PUBLIC_ASSET_SOURCES}
  ${CMAKE_CURRENT_BINARY_DIR}/embedded/icon_file.S
  src/bundle/context.cpp
  src/bundle/embedded_icon.cpp
)
target_link_libraries(tarn_bundle PUBLIC tarn_bundle_core)

include(${CMAKE_CURRENT_SOURCE_DIR}/tests/bundle/tests.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/../../bench/asset_bench.cmake)

# The framework layer over GTK 3 / WebKitGTK 4.1, the shell and the `tarnwick` executable.

pkg_check_modules(TW_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 libsoup-3.0 gio-unix-2.0)
pkg_check_modules(TW_GLIB REQUIRED IMPORTED_TARGET glib-2.0 gobject-2.0)
pkg_check_modules(TW_SODIUM_SHELL REQUIRED IMPORTED_TARGET libsodium)
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)

# The permission list's capability file, embedded into the program.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/capabilities/main.json CAPABILITY_JSON)
# The list may grant pages of the local origin only: anything else stops the build, not each start.
string(JSON TW_CAPABILITY_ORIGIN ERROR_VARIABLE TW_CAPABILITY_ERROR GET "${CAPABILITY_JSON}" origin)
if(TW_CAPABILITY_ERROR OR NOT TW_CAPABILITY_ORIGIN STREQUAL "local")
  message(FATAL_ERROR "capabilities/main.json must grant the local origin only (origin: \"local\")")
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/src/shell/capability_file.hpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/shell/capability_file.hpp @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/capabilities/main.json)

# Platform-free pieces of the framework: URL parsing, the hand-over message,
# the geometry file, the update logic. Unit-tested without a display.
add_library(tarn_framework_logic STATIC
  src/framework/url.cpp
  src/framework/handover.cpp
  src/framework/window_state_file.cpp
  src/framework/update_logic.cpp
  src/framework/painting.cpp
)
target_include_directories(tarn_framework_logic PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(tarn_framework_logic PUBLIC PkgConfig::TW_GLIB PkgConfig::TW_SODIUM_SHELL nlohmann_json::nlohmann_json)

# The GTK/WebKitGTK side. Test builds (the `_test` variant) add a control
# socket through which the window tests drive the running program.
set(TW_FRAMEWORK_SOURCES
  src/framework/app.cpp
  src/framework/clock.cpp
  src/framework/window.cpp
  src/framework/local_origin.cpp
  src/framework/commands.cpp
  src/framework/single_instance.cpp
  src/framework/deep_link.cpp
  src/framework/window_state.cpp
  src/framework/opener.cpp
  src/framework/updater.cpp
)
set(TW_SHELL_SOURCES
  src/shell/lib.cpp
  src/shell/main_window.cpp
  src/shell/policy.cpp
  src/shell/close_rule.cpp
  src/shell/permissions.cpp
)

# tarn_uses_test_hooks(SOURCE OUT_VAR): whether SOURCE or a header it includes
# (through any depth, quoted includes under src/) reads TARNWICK_TEST_HOOKS.
function(tarn_uses_test_hooks source out_var)
  set(queue ${source})
  set(seen "")
  set(uses OFF)
  while(queue)
    list(POP_FRONT queue file)
    list(APPEND seen ${file})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(STRINGS ${file} lines REGEX "TARNWICK_TEST_HOOKS|^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      if(line MATCHES "TARNWICK_TEST_HOOKS")
        set(uses ON)
      elseif(line MATCHES "include[ \t]*\"([^\"]+)\"")
        set(header ${CMAKE_CURRENT_SOURCE_DIR}/src/${CMAKE_MATCH_1})
        if(EXISTS ${header} AND NOT header IN_LIST seen AND NOT header IN_LIST queue)
          list(APPEND queue ${header})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out_var} ${uses} PARENT_SCOPE)
endfunction()

# The program and the test build differ only where the test hooks are read:
# everything else is compiled once (GTK and WebKit headers make each of these
# a heavy compile) and linked into both.
set(TW_SHELL_COMMON_SOURCES "")
set(TW_SHELL_VARIANT_SOURCES "")
foreach(source IN LISTS TW_FRAMEWORK_SOURCES TW_SHELL_SOURCES)
  tarn_uses_test_hooks(${CMAKE_CURRENT_SOURCE_DIR}/${source} uses)
  if(uses)
    list(APPEND TW_SHELL_VARIANT_SOURCES ${source})
  else()
    list(APPEND TW_SHELL_COMMON_SOURCES ${source})
  endif()
endforeach()

function(tarn_shell_usage name)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC tarn_framework_logic tarn_bundle PkgConfig::TW_GTK PkgConfig::TW_SODIUM_SHELL
                        nlohmann_json::nlohmann_json Threads::Threads)
endfunction()
add_library(tarn_shell_common OBJECT ${TW_SHELL_COMMON_SOURCES})
tarn_shell_usage(tarn_shell_common)

function(tarn_shell_library name test_hooks)
  add_library(${name} STATIC ${TW_SHELL_VARIANT_SOURCES} $<TARGET_OBJECTS:tarn_shell_common>)
  tarn_shell_usage(${name})
  if(test_hooks)
    target_compile_definitions(${name} PUBLIC TARNWICK_TEST_HOOKS=1)
    target_sources(${name} PRIVATE src/framework/test_control.cpp)
  endif()
endfunction()

tarn_shell_library(tarn_shell OFF)
add_executable(tarnwick src/main.cpp)
target_link_libraries(tarnwick PRIVATE tarn_shell)

tarn_shell_library(tarn_shell_test_hooks ON)
add_executable(tarnwick_test src/main.cpp)
target_link_libraries(tarnwick_test PRIVATE tarn_shell_test_hooks)

include(${CMAKE_CURRENT_SOURCE_DIR}/tests/shell/tests.cmake)

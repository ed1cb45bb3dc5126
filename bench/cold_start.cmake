# The desktop cold-start benchmark's parts (not tests): a bare GTK/WebKitGTK
# window to compare the program with, and the frame probe both are started
# with. bench/desktop-cold-start.js runs them. Included from
# desktop/shell/CMakeLists.txt after shell.cmake (which finds GTK and WebKit).
add_executable(bench_bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_link_libraries(bench_bare_window PRIVATE PkgConfig::TW_GTK)

add_library(bench_frame_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/frame_probe.cpp)
target_link_libraries(bench_frame_probe PRIVATE PkgConfig::TW_GTK ${CMAKE_DL_LIBS})

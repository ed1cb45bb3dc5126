# Unit tests of the shell's logic (no display) and window tests of the real
# program (run under xvfb-run by `make test-cpp`).
add_executable(tarn_shell_unit_tests
  ${CMAKE_CURRENT_LIST_DIR}/handover_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_state_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/policy_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/close_rule_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permissions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_logic_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/painting_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bundle_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launch_limit_test.cpp
)
target_link_libraries(tarn_shell_unit_tests PRIVATE tarn_shell GTest::gtest_main)
tarn_test_code(tarn_shell_unit_tests)
gtest_discover_tests(tarn_shell_unit_tests DISCOVERY_TIMEOUT ${TW_DISCOVERY_TIMEOUT} DISCOVERY_MODE PRE_TEST)

add_executable(tarn_shell_window_tests ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_window_test.cpp)
target_link_libraries(tarn_shell_window_tests PRIVATE tarn_framework_logic GTest::gtest_main nlohmann_json::nlohmann_json)
tarn_test_code(tarn_shell_window_tests)
target_compile_definitions(tarn_shell_window_tests PRIVATE
  TW_PROGRAM="$<TARGET_FILE:tarnwick_test>"
  TW_FIXTURES_DIR="${CMAKE_CURRENT_LIST_DIR}/fixtures"
  TW_PUBLIC_DIR="${TW_WEB_ROOT}")
add_dependencies(tarn_shell_window_tests tarnwick_test)
gtest_discover_tests(tarn_shell_window_tests DISCOVERY_TIMEOUT ${TW_DISCOVERY_TIMEOUT} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 600 LABELS window)

add_executable(tarn_shell_update_tests ${CMAKE_CURRENT_LIST_DIR}/update_window_test.cpp)
target_link_libraries(tarn_shell_update_tests PRIVATE GTest::gtest_main nlohmann_json::nlohmann_json
                      PkgConfig::TW_SODIUM_SHELL Threads::Threads)
tarn_test_code(tarn_shell_update_tests)
target_compile_definitions(tarn_shell_update_tests PRIVATE
  TW_PROGRAM="$<TARGET_FILE:tarnwick_test>"
  TW_FIXTURES_DIR="${CMAKE_CURRENT_LIST_DIR}/fixtures")
add_dependencies(tarn_shell_update_tests tarnwick_test)
gtest_discover_tests(tarn_shell_update_tests DISCOVERY_TIMEOUT ${TW_DISCOVERY_TIMEOUT} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 600 LABELS window)

# The development build against a stand-in started by the tests: its game
# origin, update endpoints and policy name 127.0.0.1:TW_STANDIN_TEST_PORT, so
# it is a build of its own (a second configuration of this folder), made only
# when its tests run. The tests that use the port take it in turn.
if(NOT TARN_DEV_STANDIN)
  set(TW_STANDIN_TEST_PORT 18571 CACHE STRING "port of the stand-in the development-build window tests start")
  find_program(TW_NODE NAMES node nodejs REQUIRED)
  include(ExternalProject)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" TW_BUILD_TYPE_UPPER)
  set(TW_DEV_TEST_DIR ${CMAKE_BINARY_DIR}/dev-standin)
  set(TW_DEV_TEST_PROGRAM ${TW_DEV_TEST_DIR}/tarnwick_test)
  ExternalProject_Add(tarnwick_dev
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${TW_DEV_TEST_DIR}
    CMAKE_CACHE_ARGS
      -DTARN_DEV_STANDIN:STRING=127.0.0.1:${TW_STANDIN_TEST_PORT}
      -DCMAKE_BUILD_TYPE:STRING=${CMAKE_BUILD_TYPE}
      # Only tests run it: unoptimized, without debug info, it compiles in
      # half the time (the page's work is WebKit's, not this program's).
      "-DCMAKE_CXX_FLAGS_${TW_BUILD_TYPE_UPPER}:STRING=-O0 -DNDEBUG"
      "-DCMAKE_C_FLAGS_${TW_BUILD_TYPE_UPPER}:STRING=-O0 -DNDEBUG"
      -DCMAKE_C_COMPILER:FILEPATH=${CMAKE_C_COMPILER}
      -DCMAKE_CXX_COMPILER:FILEPATH=${CMAKE_CXX_COMPILER}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${TW_DEV_TEST_DIR} --target tarnwick_test --parallel
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${TW_DEV_TEST_PROGRAM}
    EXCLUDE_FROM_ALL ${TW_SIDE_BUILD_EXCLUDED})
  add_test(NAME shell.dev_standin_build COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target tarnwick_dev)
  # Alone when it compiles: a compile on every core beside the window tests
  # starves their pages of time. Made with everything else, it only checks.
  set_tests_properties(shell.dev_standin_build PROPERTIES FIXTURES_SETUP tarnwick_dev TIMEOUT 1200
                       RUN_SERIAL ${TW_SIDE_BUILD_EXCLUDED})

  # `cost` orders them first: they share the stand-in's port, one at a time,
  # and the chain of them ended every run alone when it started last.
  function(tarn_standin_tests name timeout cost)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE GTest::gtest_main nlohmann_json::nlohmann_json Threads::Threads)
    tarn_test_code(${name})
    target_compile_definitions(${name} PRIVATE
      TW_PROGRAM="${TW_DEV_TEST_PROGRAM}"
      TW_FIXTURES_DIR="${CMAKE_CURRENT_FUNCTION_LIST_DIR}/fixtures"
      TW_NODE="${TW_NODE}"
      TW_STANDIN_MAIN="${PROJECT_SOURCE_DIR}/../../devserver/main.js"
      TW_STANDIN_PORT=${TW_STANDIN_TEST_PORT}
      # the browser tests' look at a page, read as it stands by the game test
      TW_PAGE_LOOK="${PROJECT_SOURCE_DIR}/../../test/browser/page-look.js")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${TW_DISCOVERY_TIMEOUT} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${timeout} COST ${cost} LABELS window
                         FIXTURES_REQUIRED tarnwick_dev RESOURCE_LOCK tw_standin_port)
  endfunction()
  # The close rule and the self-update with the real page.
  tarn_standin_tests(tarn_shell_standin_tests 600 500 ${CMAKE_CURRENT_LIST_DIR}/standin_window_test.cpp)
  # A whole game from the title screen to the results: bots take their time.
  tarn_standin_tests(tarn_shell_game_tests 1200 1000 ${CMAKE_CURRENT_LIST_DIR}/game_window_test.cpp)
endif()

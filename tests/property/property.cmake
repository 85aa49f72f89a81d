# The property test of the terminal device: sudbinka_terminal_driver runs the
# real device on a pseudo-terminal, and sudbinka_property_tests reads what it
# writes back through libvterm (libvterm-dev) and compares it with the model.
# Configure fails naming libvterm-dev when it is missing (see
# cmake/test_packages.cmake); tools/test.sh installs it.

sudbinka_require_test_package(PACKAGE pkg-config libvterm-dev FOR "the terminal property tests"
                              PKG_CONFIG vterm)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)

add_library(sudbinka_drawing_script STATIC ${CMAKE_CURRENT_LIST_DIR}/drawing_script.cpp)
target_include_directories(sudbinka_drawing_script PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(sudbinka_drawing_script PUBLIC sudbinka_console)

add_executable(sudbinka_terminal_driver ${CMAKE_CURRENT_LIST_DIR}/terminal_driver.cpp)
target_link_libraries(sudbinka_terminal_driver PRIVATE sudbinka_drawing_script sudbinka_terminal)

add_executable(sudbinka_property_tests ${CMAKE_CURRENT_LIST_DIR}/terminal_property_test.cpp)
target_link_libraries(sudbinka_property_tests PRIVATE sudbinka_drawing_script
                      sudbinka_test_support PkgConfig::VTERM GTest::gtest GTest::gtest_main)
target_compile_definitions(sudbinka_property_tests PRIVATE
                           SUDBINKA_TERMINAL_DRIVER="$<TARGET_FILE:sudbinka_terminal_driver>")
add_dependencies(sudbinka_property_tests sudbinka_terminal_driver)
target_link_libraries(sudbinka_property_tests PRIVATE util)  # forkpty
gtest_discover_tests(sudbinka_property_tests DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS property TIMEOUT 300)

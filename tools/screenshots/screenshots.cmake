# The screenshot generator runs the real program on the scripted test device,
# so it is built only when the tests are.
if(NOT BUILD_TESTING OR NOT TARGET sudbinka_test_support)
  return()
endif()

find_package(GTest REQUIRED)
include(GoogleTest)
set(screenshots_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(sudbinka_screen_svg STATIC ${screenshots_dir}/screen_svg.cpp)
target_include_directories(sudbinka_screen_svg PUBLIC ${screenshots_dir})
target_link_libraries(sudbinka_screen_svg PUBLIC sudbinka_console)

add_executable(sudbinka_screenshots ${screenshots_dir}/screenshots.cpp)
target_link_libraries(sudbinka_screenshots PRIVATE sudbinka_screen_svg sudbinka_test_support)

# Redraws every picture under docs/ from the screens as they are now.
add_custom_target(screenshots
  COMMAND sudbinka_screenshots ${CMAKE_SOURCE_DIR}/docs
  COMMENT "Drawing the screens into docs/"
  VERBATIM)

add_executable(sudbinka_screen_svg_tests ${screenshots_dir}/screen_svg_test.cpp)
target_link_libraries(sudbinka_screen_svg_tests
  PRIVATE sudbinka_screen_svg sudbinka_test_support GTest::gtest GTest::gtest_main)
gtest_discover_tests(sudbinka_screen_svg_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)

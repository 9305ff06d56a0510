# qz_add_test(NAME [GUI] SOURCES ... LIBS ...)
# One GoogleTest executable per unit, registered test by test with ctest.
# GUI tests get a QApplication on the offscreen platform, so CI needs no display;
# the others get a QCoreApplication and never link Widgets.
include(GoogleTest)
function(qz_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    set(test_main qz_test_main_gui)
  else()
    set(test_main qz_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE qz_options ${test_main} ${ARG_LIBS} GTest::gtest)
  target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/QtPrinters.h)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=UTC"
    DISCOVERY_TIMEOUT 60)
endfunction()

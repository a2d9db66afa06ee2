# Small helpers shared by every module's CMakeLists.txt.

function(qm_warnings target)
  # Definition structs are filled with designated initialisers that leave defaults out on purpose.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
                         $<$<BOOL:${QM_WERROR}>:-Werror>)
endfunction()

# qm_add_tests(NAME <exe> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>])
# One GoogleTest executable; every test case is registered with CTest with a timeout.
function(qm_add_tests)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # A sanitized debug build plays the real program several times slower (a test that runs two
  # 36,000-frame games needs 141 s there), so its limits are three times as long.
  if(QM_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE QM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  add_dependencies(${T_NAME} qm_assets)
  qm_warnings(${T_NAME})
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "QM_ASSET_DIR=${QM_ASSET_OUT}")
endfunction()

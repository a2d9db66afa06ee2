# Small helpers shared by every module's CMakeLists.txt.

function(qm_warnings target)
  # Definition structs are filled with designated initialisers that leave defaults out on purpose.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
                         $<$<BOOL:${QM_WERROR}>:-Werror>)
endfunction()

# qm_present_sources(<out-var> <target> <files...>): the files that exist. In a shared work tree
# a file may be listed a moment before it is written; CI (QM_STRICT_SOURCES) fails instead.
function(qm_present_sources out target)
  set(present "")
  foreach(src IN LISTS ARGN)
    if(EXISTS "${src}" OR EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${src}")
      list(APPEND present "${src}")
    elseif(QM_STRICT_SOURCES)
      message(FATAL_ERROR "${target}: source ${src} does not exist")
    else()
      message(WARNING "${target}: source ${src} does not exist yet; left out")
    endif()
  endforeach()
  set(${out} "${present}" PARENT_SCOPE)
endfunction()

# qm_add_tests(NAME <exe> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>])
# One GoogleTest executable; every test case is registered with CTest with a timeout.
function(qm_add_tests)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT QM_BUILD_TESTS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  qm_present_sources(present ${T_NAME} ${T_SOURCES})
  if(NOT present)
    return()
  endif()
  set(T_SOURCES ${present})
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

# qm_add_bench(SOURCES <files...> LIBS <targets...>): adds benchmarks to quillmoor-bench.
function(qm_add_bench)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QM_BUILD_BENCH)
    return()
  endif()
  qm_present_sources(present quillmoor-bench ${B_SOURCES})
  if(NOT present)
    return()
  endif()
  target_sources(quillmoor-bench PRIVATE ${present})
  target_link_libraries(quillmoor-bench PRIVATE ${B_LIBS})
endfunction()

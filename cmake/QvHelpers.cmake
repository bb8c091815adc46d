# One library target per source folder, one test program per area and label.

# qv_add_area(<name> [QT] [DEPS <targets>...] [PUBLIC_LIBS <libs>...])
# Builds every .cpp of the current folder (and its sub-folders) into the static library
# qv_<name>. Headers are included as "<name>/File.h" from src/.
function(qv_add_area name)
  cmake_parse_arguments(A "QT;SHARED" "" "DEPS;PUBLIC_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(A_SHARED)
    add_library(qv_${name} SHARED ${sources})
  else()
    add_library(qv_${name} STATIC ${sources})
  endif()
  target_include_directories(qv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src
                             ${CMAKE_BINARY_DIR}/generated)
  # One compile per batch of files: parsing the same Qt and standard headers again for every
  # file was most of the build's time on a small machine.
  set_target_properties(qv_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  target_link_libraries(qv_${name} PUBLIC ${A_DEPS} ${A_PUBLIC_LIBS})
  if(A_QT)
    set_target_properties(qv_${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# qv_discover_cases(<program> [FILTER <gtest filter>] PROPERTIES <properties>...)
# The program's cases (those the filter lets through), each its own ctest entry with the
# properties; listed when ctest starts the program, so that a case added needs no new configure.
function(qv_discover_cases program)
  cmake_parse_arguments(D "" "FILTER" "PROPERTIES" ${ARGN})
  # The list of a program's tests is asked for when ctest starts it. CMake gives that 5 s,
  # which a sanitizer build of a Qt program can take on a busy machine; the list then fails and
  # with it the whole run.
  # A case's name is its parameter's name alone: GoogleTest prints a value it cannot show as
  # its bytes, which for a table's row are addresses that change from build to build.
  gtest_discover_tests(${program} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 NO_PRETTY_VALUES
                       TEST_FILTER "${D_FILTER}" PROPERTIES ${D_PROPERTIES})
endfunction()

# qv_add_test(<name> LABEL <unit|integration|gui> [TSAN] [QT] [WEBENGINE] [LOCK <resource>]
#             [ALONE <gtest filter>] SOURCES <files>... DEPS <targets>...)
# One GoogleTest program; its cases are listed at test time so ctest runs them one by one.
# TSAN marks programs that also run in the thread-sanitizer build (the only ones built there).
# WEBENGINE marks programs that load the browser engine (see qv_webengine_tests).
# LOCK names a resource that no two cases hold at once: the real speech engines are slow enough
# that several at a time on a busy machine run past the service's own time limits.
# ALONE names the cases that run with nothing beside them: those that keep every core busy on
# purpose would slow each time-bounded test that ran beside them.
function(qv_add_test name)
  cmake_parse_arguments(T "TSAN;QT;WEBENGINE" "LABEL;LOCK;ALONE" "SOURCES;DEPS" ${ARGN})
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  if(QV_SANITIZE STREQUAL "thread" AND NOT T_TSAN)
    return()
  endif()
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  # Batches of test files compile as one: each file's own headers (the pages, the window
  # framework, Qt beyond the shared precompiled set) were parsed again for every file, most of
  # the build on a small machine. An anonymous namespace therefore no longer keeps a file's
  # helpers apart from its neighbours': they need names of their own within the program.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # Qt hands -fPIC to whatever links it, and a precompiled header is only taken by files
  # compiled with its own code model: every test file and both donors use -fPIC, with Qt or not.
  # GStreamer's compile flags carry -pthread, which defines _REENTRANT: a precompiled header
  # built without it is refused for every program that links GStreamer, so all are built with it.
  target_compile_options(${name} PRIVATE -fPIC -pthread)
  # A batch includes its files, and GCC takes an included file's fixtures in an anonymous
  # namespace for a header's: the warning is meant for real headers, which tests do not write.
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock qv_built_modules)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(NOT T_SOURCES MATCHES "main\\.cpp")
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(T_QT)
    # GUI tests give their clicks and keys to the window system through QTest.
    find_package(Qt6 REQUIRED COMPONENTS Test)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    # AUTOMOC's own file holds nothing unless a test header declares a Q_OBJECT (a test file
    # includes its own moc output). With the precompiled set it still took seconds to read
    # that set for nothing, a sixth of a build's compile time over the test programs.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    target_precompile_headers(${name} REUSE_FROM qv_test_pch_qt)
  else()
    target_precompile_headers(${name} REUSE_FROM qv_test_pch)
  endif()
  # One label per program: the discovery step drops escaped list separators. GUI programs set
  # QT_QPA_PLATFORM=offscreen in their own main. The thread-sanitizer build holds only TSAN
  # programs, so it needs no label of its own.
  set(properties LABELS ${T_LABEL})
  if(T_LOCK)
    list(APPEND properties RESOURCE_LOCK ${T_LOCK})
  endif()
  if(T_WEBENGINE)
    qv_webengine_environment(environment)
    if(environment)
      list(APPEND properties ENVIRONMENT ${environment})
    endif()
  endif()
  if(T_ALONE)
    qv_discover_cases(${name} FILTER "-${T_ALONE}" PROPERTIES ${properties})
    qv_discover_cases(${name} FILTER "${T_ALONE}" PROPERTIES ${properties} RUN_SERIAL TRUE)
  else()
    qv_discover_cases(${name} PROPERTIES ${properties})
  endif()
  if(T_TSAN)
    add_dependencies(qv_tsan_tests ${name})
  endif()
endfunction()

# qv_webengine_environment(<var>)
# The environment of a test whose program loads the browser engine, or starts the client that
# does. Under AddressSanitizer, Qt WebEngine (libQt6WebEngineCore.so.6) frees an 88-byte object
# of its own through a 24-byte sized delete when a page goes (under
# WebContentsAdapter::~WebContentsAdapter); GCC 12's sanitizer has no suppression for that kind
# of report, so the check of mismatched deletes is off for these programs only.
function(qv_webengine_environment var)
  if(QV_SANITIZE STREQUAL "address")
    set(${var} "ASAN_OPTIONS=new_delete_type_mismatch=0" PARENT_SCOPE)
  else()
    set(${var} "" PARENT_SCOPE)
  endif()
endfunction()

# qv_webengine_tests(<test>...)
# Gives tests added with add_test the environment of qv_webengine_environment.
function(qv_webengine_tests)
  qv_webengine_environment(environment)
  if(environment)
    set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT ${environment})
  endif()
endfunction()

# qv_glob_tests(<unit_var> <integration_var>)
# The current folder's *Test.cpp files: those named *IntegrationTest.cpp (tests that start
# processes or servers) in one list, the unit tests in the other.
function(qv_glob_tests unit_var integration_var)
  file(GLOB all_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  file(GLOB integration CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*IntegrationTest.cpp)
  set(unit ${all_tests})
  if(integration)
    list(REMOVE_ITEM unit ${integration})
  endif()
  set(${unit_var} ${unit} PARENT_SCOPE)
  set(${integration_var} ${integration} PARENT_SCOPE)
endfunction()

# qv_add_bench(<name> SOURCES <files>... DEPS <targets>...)
function(qv_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  # Benchmarks build their windows with the tests' helpers, which use QTest.
  find_package(Qt6 REQUIRED COMPONENTS Test)
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main
                        Qt6::Test qv_built_modules)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endfunction()

# One helper declares every library and test of the project alike.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The sanitizers of every target: PROJECT_SANITIZE=thread gives
# ThreadSanitizer, any other true value (and PROJECT_FUZZ) AddressSanitizer
# with UndefinedBehaviorSanitizer; the two cannot share a process. Undefined
# behaviour aborts, so that a test or fuzz run cannot pass over it.
set(PROJECT_SANITIZE_FLAGS "")
if(PROJECT_SANITIZE STREQUAL "thread")
  set(PROJECT_SANITIZE_FLAGS -fsanitize=thread)
elseif(PROJECT_SANITIZE OR PROJECT_FUZZ)
  set(PROJECT_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The ignore list does not reach the check of builtins such as clz(0),
    # which rapidjson's double printing trips.
    list(APPEND PROJECT_SANITIZE_FLAGS "-fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/sanitize-ignore.txt"
         -fno-sanitize=builtin)
  endif()
endif()

# Warnings, the sanitizers, and libFuzzer's coverage hooks in a fuzz build.
# TEST marks code that only the tests run: an optimised build compiles it at
# -O1, in about 30% less time than at -O3, while the libraries under test
# keep the build's own level.
function(project_target_defaults target)
  cmake_parse_arguments(arg "TEST" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(arg_TEST)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
  endif()
  if(PROJECT_SANITIZE_FLAGS)
    target_compile_options(${target} PRIVATE ${PROJECT_SANITIZE_FLAGS} -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE ${PROJECT_SANITIZE_FLAGS})
  endif()
  if(PROJECT_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# project_add_library(<target> FAMILY <qor|nvrlink> SHARED|STATIC
#                     [ALIAS <ns::name>] [SOURCES ...] [PUBLIC ...] [PRIVATE ...])
# SHARED libraries are deliverables: versioned, installed into the family's
# export set and described by a pkg-config file. STATIC ones are the SDK's
# position-independent subsystem libraries built into libnvrlink.
# Headers under include/ are public; sources and private headers under src/.
function(project_add_library target)
  cmake_parse_arguments(arg "SHARED;STATIC" "FAMILY;ALIAS" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(arg_SHARED)
    add_library(${target} SHARED ${arg_SOURCES})
    set_target_properties(${target} PROPERTIES
      VERSION ${PROJECT_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR})
    # Every symbol a deliverable needs must resolve when it is linked; with
    # clang's sanitizers only the program links their runtime.
    if(NOT (PROJECT_SANITIZE_FLAGS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
  else()
    add_library(${target} STATIC ${arg_SOURCES})
  endif()
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(arg_ALIAS)
    # Installed users see the same name as users inside the tree.
    add_library(${arg_ALIAS} ALIAS ${target})
    string(REGEX REPLACE "^.*::" "" export_name "${arg_ALIAS}")
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name})
  endif()
  set(include_dir "${CMAKE_CURRENT_SOURCE_DIR}/include")
  if(EXISTS "${include_dir}")
    target_include_directories(${target} PUBLIC
      $<BUILD_INTERFACE:${include_dir}>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  endif()
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/src")
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  endif()
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_link_libraries(${target} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  project_target_defaults(${target})

  if(arg_SHARED)
    install(TARGETS ${target} EXPORT ${arg_FAMILY}Targets
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
      INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
    if(EXISTS "${include_dir}")
      install(DIRECTORY "${include_dir}/" DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
    endif()
    # The definitions that users must compile with come from the target
    # itself, so the pkg-config file cannot drift from the CMake package.
    set(PC_NAME ${target})
    configure_file("${PROJECT_SOURCE_DIR}/cmake/library.pc.in"
                   "${CMAKE_CURRENT_BINARY_DIR}/lib${target}.pc.in" @ONLY)
    file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/lib${target}.pc"
                  INPUT "${CMAKE_CURRENT_BINARY_DIR}/lib${target}.pc.in")
    install(FILES "${CMAKE_CURRENT_BINARY_DIR}/lib${target}.pc"
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
    set_property(GLOBAL APPEND PROPERTY ${arg_FAMILY}_TARGETS ${target})
  endif()
endfunction()

# project_compile_alone(<source> ...)
# Sources whose file-local names clash with a neighbour's in a unity batch:
# each is compiled in a unit of its own, unchanged.
function(project_compile_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# project_register_tests(<target> [<test property> <value> ...])
# Registers a GoogleTest program with ctest: each case as a test of its own,
# run in a process of its own; or, with PROJECT_TEST_PER_PROGRAM, the program
# as one test that runs all its cases. The sanitizer suites take the latter:
# a sanitized process of ours costs up to 0.7 CPU-seconds to start and end,
# which over 1,300 cases cost more than the cases themselves. The label names
# the program, so a run can pick the tests of some programs.
function(project_register_tests target)
  if(PROJECT_TEST_PER_PROGRAM)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS ${target} ${ARGN})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${target} ${ARGN})
  endif()
endfunction()

# project_add_test(<target> SOURCES ... [LIBS ...])
# A GoogleTest executable, registered by project_register_tests.
function(project_add_test target)
  if(NOT PROJECT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS} test_support GTest::gmock GTest::gtest_main)
  project_target_defaults(${target} TEST)
  project_register_tests(${target})
endfunction()

# project_add_fuzz(<name> SOURCES ... [LIBS ...] [INCLUDES ...])
# A fuzz target: sources defining LLVMFuzzerTestOneInput, whose corpus (seeds
# and every input that once found a fault) lives in corpus/<name>/ beside
# them. With PROJECT_FUZZ it becomes the libFuzzer program fuzz_<name>;
# otherwise fuzz_<name> is a replay driver. Either way ctest runs the whole
# corpus once as the test Fuzz.<name>. INCLUDES adds private include folders,
# for targets that build in sources private to a library.
function(project_add_fuzz name)
  if(NOT PROJECT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  set(target fuzz_${name})
  set(corpus "${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}")
  if(PROJECT_FUZZ)
    add_executable(${target} ${arg_SOURCES})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    add_test(NAME Fuzz.${name} COMMAND ${target} -runs=0 "${corpus}")
  else()
    add_executable(${target} ${arg_SOURCES} "${PROJECT_SOURCE_DIR}/tests/fuzz/Replay.cpp")
    add_test(NAME Fuzz.${name} COMMAND ${target} "${corpus}")
  endif()
  target_link_libraries(${target} PRIVATE ${arg_LIBS})
  target_include_directories(${target} PRIVATE ${arg_INCLUDES})
  project_target_defaults(${target} TEST)
  set_property(GLOBAL APPEND PROPERTY PROJECT_FUZZ_TARGETS ${target})
endfunction()

# project_add_bench(<target> SOURCES ... [LIBS ...])
function(project_add_bench target)
  if(NOT PROJECT_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS} benchmark::benchmark_main)
  project_target_defaults(${target})
endfunction()

# Installs the CMake package of a family: <family>Targets, <family>Config and
# its version file, and an export file for use from the build tree.
function(project_install_package family)
  set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${family})
  install(EXPORT ${family}Targets NAMESPACE ${family}:: DESTINATION ${cmake_dir})
  export(EXPORT ${family}Targets NAMESPACE ${family}::
         FILE "${PROJECT_BINARY_DIR}/${family}Targets.cmake")
  configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/${family}Config.cmake.in"
    "${PROJECT_BINARY_DIR}/${family}Config.cmake" INSTALL_DESTINATION ${cmake_dir})
  write_basic_package_version_file("${PROJECT_BINARY_DIR}/${family}ConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)
  install(FILES "${PROJECT_BINARY_DIR}/${family}Config.cmake"
                "${PROJECT_BINARY_DIR}/${family}ConfigVersion.cmake"
          DESTINATION ${cmake_dir})
endfunction()

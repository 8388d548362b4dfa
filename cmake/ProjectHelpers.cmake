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
#                     [ALIAS <ns::name>] [VERSION_SCRIPT <file>]
#                     [SOURCES ...] [PUBLIC ...] [PRIVATE ...])
# SHARED libraries are deliverables: versioned, installed into the family's
# export set and described by a pkg-config file. STATIC ones are the SDK's
# position-independent subsystem libraries built into libnvrlink.
# Headers under include/ are public; sources and private headers under src/.
# A VERSION_SCRIPT names the only symbols that a shared library exports:
# header libraries such as Asio give what they instantiate default
# visibility whatever the preset.
function(project_add_library target)
  cmake_parse_arguments(arg "SHARED;STATIC" "FAMILY;ALIAS;VERSION_SCRIPT" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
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
    if(arg_VERSION_SCRIPT)
      set(script "${CMAKE_CURRENT_SOURCE_DIR}/${arg_VERSION_SCRIPT}")
      target_link_options(${target} PRIVATE "-Wl,--version-script=${script}")
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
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
    # Installed, a library finds the libraries of ours that it needs beside
    # itself, wherever the prefix is.
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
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
  # A sanitizer build only shows that the benchmarks build: their own code
  # compiles uninstrumented, in a third of the time, and links the runtimes
  # that the instrumented libraries need.
  if(PROJECT_SANITIZE_FLAGS)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

# project_pc_forms(<out> <link item> ...)
# The pkg-config forms of link items: "lib<target>" for a shared library of
# ours, "-l<name>" (or the flag itself) for an outside library; header-only
# and static libraries give the forms of what they link in turn, and items
# only for the build tree give nothing. An imported library is followed by
# what its own interface links (OpenSSL::SSL by OpenSSL::Crypto), since a
# consumer that calls into both must name both on its command line. Each
# target is taken once.
function(project_pc_forms out)
  set(forms "")
  set(seen "")
  set(items ${ARGN})
  while(items)
    list(POP_FRONT items item)
    if(item MATCHES "^\\$<LINK_ONLY:(.*)>$")
      list(PREPEND items "${CMAKE_MATCH_1}")
    elseif(item MATCHES "^\\$<LINK_LIBRARY:[A-Z_]+,(.*)>$")
      string(REPLACE "," ";" listed "${CMAKE_MATCH_1}")
      list(PREPEND items ${listed})
    elseif(item MATCHES "^-")
      list(APPEND forms "${item}")
    elseif(item MATCHES "^\\$<")
      # $<BUILD_INTERFACE:...>: for the build tree alone.
    elseif(IS_ABSOLUTE "${item}")
      # A library file named by its path.
      get_filename_component(file "${item}" NAME)
      if(file MATCHES "^lib(.+)\\.(so|a)(\\..*)?$")
        list(APPEND forms "-l${CMAKE_MATCH_1}")
      else()
        list(APPEND forms "${item}")
      endif()
    elseif(NOT TARGET ${item})
      list(APPEND forms "-l${item}")
    elseif(NOT item IN_LIST seen)
      list(APPEND seen ${item})
      get_target_property(aliased ${item} ALIASED_TARGET)
      if(aliased)
        set(item ${aliased})
      endif()
      get_target_property(type ${item} TYPE)
      get_target_property(imported ${item} IMPORTED)
      if(type STREQUAL "SHARED_LIBRARY" AND NOT imported)
        list(APPEND forms "lib${item}")
      elseif(imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(location ${item} LOCATION)
        get_filename_component(file "${location}" NAME)
        string(REGEX REPLACE "^lib(.+)\\.(so|a)(\\..*)?$" "-l\\1" form "${file}")
        list(APPEND forms "${form}")
        get_target_property(linked ${item} INTERFACE_LINK_LIBRARIES)
        if(linked)
          list(PREPEND items ${linked})
        endif()
      else()
        get_target_property(linked ${item} INTERFACE_LINK_LIBRARIES)
        if(linked)
          list(PREPEND items ${linked})
        endif()
      endif()
    endif()
  endwhile()
  list(REMOVE_DUPLICATES forms)
  set(${out} "${forms}" PARENT_SCOPE)
endfunction()

# project_pc_dir(<out> <dir>)
# The path below the install prefix of an install folder (GNUInstallDirs
# allows absolute ones), or the absolute folder itself when it lies outside
# the prefix.
function(project_pc_dir out dir)
  if(IS_ABSOLUTE "${dir}")
    cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX "${dir}" NORMALIZE inside)
    if(inside)
      cmake_path(RELATIVE_PATH dir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}")
      cmake_path(NORMAL_PATH dir)
    endif()
  endif()
  string(REGEX REPLACE "(.)/$" "\\1" dir "${dir}")
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# project_pc_system(<out> <dir>...)
# Whether one of the absolute folders is a system folder of pkg-config, whose
# -I and -L flags it drops only when they are written as such. pkg-config
# tells its own; without one, /usr's.
function(project_pc_system out)
  find_package(PkgConfig QUIET)
  set(system /usr/include /usr/lib)
  if(PKG_CONFIG_EXECUTABLE)
    execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable=pc_system_includedirs pkg-config
                    OUTPUT_VARIABLE includedirs OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable=pc_system_libdirs pkg-config
                    OUTPUT_VARIABLE libdirs OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(includedirs OR libdirs)
      string(REPLACE ":" ";" system "${includedirs}:${libdirs}")
    endif()
  endif()
  set(${out} FALSE PARENT_SCOPE)
  foreach(dir IN LISTS ARGN)
    if(dir IN_LIST system)
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# Writes and installs the pkg-config file of each shared library of a family.
# Its paths are relative to the file's own folder, so that the prefix can
# move; a folder given absolute and outside the prefix is named as it is
# (and the prefix too when the pkg-config folder is such a one). Under a
# prefix whose library or include folder is a system folder of pkg-config
# (/usr), all are named absolute, as distributions' own files do: pkg-config
# drops a system folder's flags only when it is written as such. Its
# Requires and Libs come from the target's link libraries (the
# PUBLIC ones to the consumer, the PRIVATE ones as .private; outside
# libraries as flags, so that no outside development package is required),
# and the definitions that users must compile with from the target itself:
# the pkg-config file cannot drift from the CMake package.
function(project_install_pkg_config family)
  project_pc_dir(libdir "${CMAKE_INSTALL_LIBDIR}")
  project_pc_dir(includedir "${CMAKE_INSTALL_INCLUDEDIR}")
  # Without its last slash ("/" becomes empty), so that ${prefix}/lib is a
  # folder as pkg-config writes it.
  cmake_path(NORMAL_PATH CMAKE_INSTALL_PREFIX OUTPUT_VARIABLE prefix)
  string(REGEX REPLACE "/$" "" prefix "${prefix}")
  cmake_path(ABSOLUTE_PATH libdir BASE_DIRECTORY "${prefix}/" NORMALIZE OUTPUT_VARIABLE installed_libdir)
  cmake_path(ABSOLUTE_PATH includedir BASE_DIRECTORY "${prefix}/" NORMALIZE OUTPUT_VARIABLE installed_includedir)
  project_pc_system(system "${installed_libdir}" "${installed_includedir}")
  if(IS_ABSOLUTE "${libdir}" OR system)
    set(PC_PREFIX "${prefix}")
  else()
    file(RELATIVE_PATH PC_PREFIX "/${libdir}/pkgconfig" "/")
    string(REGEX REPLACE "/$" "" PC_PREFIX "${PC_PREFIX}")
    set(PC_PREFIX "\${pcfiledir}/${PC_PREFIX}")
  endif()
  if(IS_ABSOLUTE "${libdir}")
    set(PC_LIBDIR "${libdir}")
  else()
    set(PC_LIBDIR "\${prefix}/${libdir}")
  endif()
  if(IS_ABSOLUTE "${includedir}")
    set(PC_INCLUDEDIR "${includedir}")
  else()
    set(PC_INCLUDEDIR "\${prefix}/${includedir}")
  endif()
  get_property(targets GLOBAL PROPERTY ${family}_TARGETS)
  foreach(PC_NAME IN LISTS targets)
    get_target_property(public ${PC_NAME} INTERFACE_LINK_LIBRARIES)
    get_target_property(all ${PC_NAME} LINK_LIBRARIES)
    project_pc_forms(public ${public})
    project_pc_forms(private ${all})
    list(REMOVE_ITEM private ${public})
    foreach(kind public private)
      set(modules ${${kind}})
      list(FILTER modules INCLUDE REGEX "^lib")
      list(JOIN modules ", " ${kind}_requires)
      list(FILTER ${kind} EXCLUDE REGEX "^lib")
      list(JOIN ${kind} " " ${kind}_libs)
    endforeach()
    set(pc "${PROJECT_BINARY_DIR}/pkgconfig/lib${PC_NAME}.pc")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/library.pc.in" "${pc}.in" @ONLY)
    file(GENERATE OUTPUT "${pc}" INPUT "${pc}.in")
    install(FILES "${pc}" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  endforeach()
endfunction()

# Installs the CMake package of a family: <family>Targets, <family>Config and
# its version file, and an export file for use from the build tree; and the
# pkg-config files of its libraries.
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
  project_install_pkg_config(${family})
endfunction()

# Script mode: install into a prefix that the build was not configured for,
# then build C++ and C consumers against it, once through find_package and
# once through pkg-config, and run them; check that a C-only project is told
# to enable CXX, and that absolute install folders and a /usr prefix give
# correct .pc files.
set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
run(${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_C_FLAGS=${CONSUMER_FLAGS}" "-DCMAKE_CXX_FLAGS=${CONSUMER_FLAGS}")
# The WebSocket client template costs more to compile than all the other
# consumers together: it is compiled once, unsanitized, and linked both
# ways; the sanitizers meet the template in the protocol library's tests.
set(programs consumer consumer_c consumer_player)
if(NOT CONSUMER_FLAGS)
  list(APPEND programs consumer_websocket)
endif()
run(${CMAKE_COMMAND} --build "${WORK_DIR}/build" --target ${programs})
foreach(program IN LISTS programs)
  if(NOT program STREQUAL "consumer_player")
    run("${WORK_DIR}/build/${program}")
  endif()
endforeach()

# The player, with an Asio of its own, plays the stand-alone test recorder's
# channel. The recorder prints its port and serves until its standard input
# closes: the shell and the player hold the writing end of its FIFO.
file(MAKE_DIRECTORY "${WORK_DIR}/play")
execute_process(
  COMMAND /bin/sh -c [[
    mkfifo to_recorder
    "$0" < to_recorder > port &
    recorder=$!
    exec 3> to_recorder
    i=0
    while [ ! -s port ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
    "$1" 127.0.0.1 "$(head -n 1 port)"
    status=$?
    exec 3>&-
    wait $recorder
    exit $status
  ]] "${RECORDER}" "${WORK_DIR}/build/consumer_player"
  WORKING_DIRECTORY "${WORK_DIR}/play" TIMEOUT 60
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the player with its own Asio failed (${rc}):\n${out}")
endif()

# A C-only project cannot take the package, and is told to enable CXX.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}/c-only" -B "${WORK_DIR}/c-only" -G "${GENERATOR}"
          "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_C_FLAGS=${CONSUMER_FLAGS}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0 OR NOT out MATCHES "qor needs the CXX language")
  message(FATAL_ERROR "find_package(qor) in a C-only project must stop and ask for CXX (${rc}):\n${out}")
endif()

file(GLOB pc_dir LIST_DIRECTORIES true "${prefix}/lib*/pkgconfig" "${prefix}/lib/*/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
set(libraries libqor_hash libqor_container libqor_type libqor_system libqor_chrono libqor_serialize
              libqor_logging libqor_templating libqor_object libqor_protocol libnvrlink libnvrlink_c)
foreach(lib IN LISTS libraries)
  run(pkg-config --exists --print-errors ${lib})
endforeach()

# As on a command line, with the flags of only the libraries whose headers
# the consumer includes.
separate_arguments(flags UNIX_COMMAND "${CONSUMER_FLAGS}")
function(compile name compiler source)
  execute_process(COMMAND pkg-config --cflags --libs ${ARGN} OUTPUT_VARIABLE pc COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(pc UNIX_COMMAND "${pc}")
  run(${compiler} ${flags} "${SOURCE_DIR}/${source}" ${pc} -o "${WORK_DIR}/${name}")
endfunction()
compile(consumer-pc "${CXX_COMPILER};-std=c++20" main.cpp libqor_type libnvrlink)
compile(consumer_c-pc "${C_COMPILER}" main.c libnvrlink_c)
compile(consumer_object_c-pc "${C_COMPILER}" object.c libqor_object)
set(pc_programs consumer-pc consumer_c-pc consumer_object_c-pc)
if(NOT CONSUMER_FLAGS)
  # The object of the find_package build: the template calls libcrypto too.
  file(GLOB_RECURSE object "${WORK_DIR}/build/*/websocket.cpp.o")
  execute_process(COMMAND pkg-config --libs libqor_protocol OUTPUT_VARIABLE pc COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(pc UNIX_COMMAND "${pc}")
  run(${CXX_COMPILER} ${object} ${pc} -o "${WORK_DIR}/consumer_websocket-pc")
  list(APPEND pc_programs consumer_websocket-pc)
endif()
# The loader learns the prefix only now: the link above had to find what our
# libraries need by itself.
execute_process(COMMAND pkg-config --variable=libdir libnvrlink OUTPUT_VARIABLE libdir
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(ENV{LD_LIBRARY_PATH} "${libdir}")
foreach(program IN LISTS pc_programs)
  run("${WORK_DIR}/${program}")
endforeach()

# Absolute install folders, as packagers pass them (named, not made: the
# .pc files are written when the project is configured, which is all this
# needs of it). A folder under the prefix is named from the .pc file's own
# folder, so that the files hold wherever the tree is staged or moved (to
# "moved" here); one outside the prefix is named as it is.
set(abs "${WORK_DIR}/absolute")
function(check_pc_files placed expected_libdir expected_includedir)
  run(${CMAKE_COMMAND} -S "${PROJECT_DIR}" -B "${abs}/build" -G "${GENERATOR}"
      "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
      -DPROJECT_BUILD_TESTS=OFF "-DMSTCH_TARBALL=${MSTCH_TARBALL}" ${ARGN})
  file(REMOVE_RECURSE "${placed}")
  file(GLOB files "${abs}/build/pkgconfig/*.pc")
  file(COPY ${files} DESTINATION "${placed}")
  set(ENV{PKG_CONFIG_PATH} "${placed}")
  foreach(lib IN LISTS libraries)
    foreach(variable libdir includedir)
      execute_process(COMMAND pkg-config --variable=${variable} ${lib} OUTPUT_VARIABLE value
                      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      cmake_path(NORMAL_PATH value)
      if(NOT value STREQUAL expected_${variable})
        message(FATAL_ERROR "${lib}.pc with ${ARGN}: ${variable} is ${value}, expected ${expected_${variable}}")
      endif()
    endforeach()
  endforeach()
endfunction()
check_pc_files("${abs}/moved/lib64/pkgconfig" "${abs}/moved/lib64" /usr/include/nvr -DCMAKE_INSTALL_PREFIX=/opt/nvr
  -DCMAKE_INSTALL_LIBDIR=/opt/nvr/lib64 -DCMAKE_INSTALL_INCLUDEDIR=/usr/include/nvr)
check_pc_files("${abs}/elsewhere" /usr/lib64/nvr /opt/nvr/include/nvr -DCMAKE_INSTALL_PREFIX=/opt/nvr
  -DCMAKE_INSTALL_LIBDIR=/usr/lib64/nvr -DCMAKE_INSTALL_INCLUDEDIR=/opt/nvr/include/nvr)

# Under /usr, as a distribution packages it (staged as in its DESTDIR): the
# folders are pkg-config's system folders, whose flags it drops only when they
# are written as such; named from the .pc file's folder, they would reach every
# consumer ahead of its own -I and -L.
if(LIBRARY_ARCHITECTURE)
  set(system_libdir lib/${LIBRARY_ARCHITECTURE})
else()
  set(system_libdir lib)
endif()
check_pc_files("${abs}/staged/usr/${system_libdir}/pkgconfig" /usr/${system_libdir} /usr/include
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=${system_libdir} -DCMAKE_INSTALL_INCLUDEDIR=include)
execute_process(COMMAND pkg-config --cflags --libs ${libraries} OUTPUT_VARIABLE flags COMMAND_ERROR_IS_FATAL ANY)
if(flags MATCHES "pkgconfig/\\.\\.|(^| )-[IL]/usr/(include|lib)")
  message(FATAL_ERROR "under /usr the .pc files must name pkg-config's system folders as such: ${flags}")
endif()

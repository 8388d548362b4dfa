# Script mode: install into a prefix that the build was not configured for,
# then build a C++ and a C consumer against it, once through find_package and
# once through pkg-config, and run them.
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
run(${CMAKE_COMMAND} --build "${WORK_DIR}/build")
run("${WORK_DIR}/build/consumer")
run("${WORK_DIR}/build/consumer_c")

file(GLOB pc_dir LIST_DIRECTORIES true "${prefix}/lib*/pkgconfig" "${prefix}/lib/*/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
foreach(lib libqor_hash libqor_container libqor_type libqor_system libqor_chrono libqor_serialize
            libqor_logging libqor_templating libqor_object libqor_protocol libnvrlink libnvrlink_c)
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
# The loader learns the prefix only now: the link above had to find what our
# libraries need by itself.
execute_process(COMMAND pkg-config --variable=libdir libnvrlink OUTPUT_VARIABLE libdir
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(ENV{LD_LIBRARY_PATH} "${libdir}")
run("${WORK_DIR}/consumer-pc")
run("${WORK_DIR}/consumer_c-pc")

# The "time" and "system" configurations with their host backends, and the
# platform's start-up over the host's configurations. The sources join
# nvrlink_host; the tests run in a binary of their own.
target_sources(nvrlink_host PRIVATE
  src/TimeConfiguration.cpp
  src/QzPlatformTimeConfiguration.cpp
  src/SystemConfiguration.cpp
  src/QzPlatformSystemConfiguration.cpp
  src/DefaultPlatformStartup.cpp)

project_add_test(nvrlink_host_timesystem_test
  SOURCES
    tests/TimeConfigurationTest.cpp
    tests/QzPlatformTimeConfigurationTest.cpp
    tests/QzPlatformSystemConfigurationTest.cpp
    tests/DefaultPlatformStartupTest.cpp
    tests/ZoneTree.cpp
    # The core's recording log and the scope that publishes it as the
    # platform log.
    ../core/tests/RecordingLog.cpp
  LIBS nvrlink_host nvrlink_core)
if(TARGET nvrlink_host_timesystem_test)
  target_include_directories(nvrlink_host_timesystem_test PRIVATE ../core/tests ../core/src)
endif()

project_compile_alone(src/QzPlatformSystemConfiguration.cpp)

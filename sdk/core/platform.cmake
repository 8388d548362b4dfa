# Platform facade: start-up, registry of configurations, factory and partial
# reset, reboot and power-off commands, disk information and storage
# streams. The sources join nvrlink_core; the tests run in a binary of their
# own.
target_sources(nvrlink_core PRIVATE
  src/FactoryResetter.cpp
  src/PlatformCommands.cpp
  src/QzPlatformDiskInfo.cpp
  src/QzPlatformFileStream.cpp
  src/QzPlatformDiskStream.cpp)

project_add_test(nvrlink_core_platform_test
  SOURCES
    tests/FactoryResetterTest.cpp
    tests/QzPlatformFacadeTest.cpp
    tests/QzPlatformDiskInfoTest.cpp
    tests/QzPlatformFileStreamTest.cpp
    tests/QzPlatformDiskStreamTest.cpp
    tests/LoopDevice.cpp
    tests/RecordingLog.cpp
  LIBS nvrlink_core)
if(TARGET nvrlink_core_platform_test)
  # The platform's private state, to publish a test log.
  target_include_directories(nvrlink_core_platform_test PRIVATE src)
endif()

project_compile_alone(src/QzPlatformFileStream.cpp)

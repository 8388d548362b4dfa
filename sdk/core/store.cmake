# Filesystem adapter, encrypted file store, log service and certificate
# helpers: their sources join nvrlink_core, their tests run in a binary of
# their own.
target_sources(nvrlink_core PRIVATE
  src/FileReplace.cpp
  src/Filesystem.cpp
  src/Aes.cpp
  src/Encryption.cpp
  src/CryptographicSalt.cpp
  src/AES256XTS.cpp
  src/BaseEncryptedFileManager.cpp
  src/AES256XTSEncryptedFileManager.cpp
  src/QzPlatformLogConfiguration.cpp
  src/LogFileBackend.cpp
  src/Log.cpp
  src/CertificateStore.cpp)
target_link_libraries(nvrlink_core PRIVATE OpenSSL::SSL OpenSSL::Crypto Boost::log)

project_add_test(nvrlink_core_store_test
  SOURCES
    tests/FileReplaceTest.cpp
    tests/FilesystemTest.cpp
    tests/EncryptionTest.cpp
    tests/RecordingLog.cpp
    tests/AES256XTSEncryptedFileManagerTest.cpp
    tests/BaseEncryptedFileManagerTest.cpp
    tests/QzPlatformLogConfigurationTest.cpp
    tests/LogTest.cpp
    tests/CertificateStoreTest.cpp
  LIBS nvrlink_core OpenSSL::SSL)
if(TARGET nvrlink_core_store_test)
  # The platform's private state, to publish a test log.
  target_include_directories(nvrlink_core_store_test PRIVATE src)
endif()

project_add_bench(nvrlink_core_store_bench
  SOURCES
    bench/LogBench.cpp
    bench/EncryptedFileManagerBench.cpp
  LIBS nvrlink_core Boost::log)

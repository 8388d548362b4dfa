// A fixture whose /proc and /sys roots are folders of its temporary
// directory, so that tests read made-up kernel files instead of this
// machine's. The roots are restored after each test.
#pragma once

#include "qor/system/Host.h"

#include "testing/TempDirTest.h"

#include <filesystem>
#include <string>

namespace testing_support {

class FakeHostTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        qor::system::host::SetProcRoot((Dir() / "proc").string());
        qor::system::host::SetSysRoot((Dir() / "sys").string());
        std::filesystem::create_directories(Dir() / "proc");
        std::filesystem::create_directories(Dir() / "sys");
    }

    void TearDown() override
    {
        qor::system::host::SetProcRoot("/proc");
        qor::system::host::SetSysRoot("/sys");
        TempDirTest::TearDown();
    }

    // Copies a sample of a real kernel file from the test data.
    static void CopySample(std::string const& sample, std::filesystem::path const& to)
    {
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(std::filesystem::path(QOR_SYSTEM_TEST_DATA) / sample, to,
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

} // namespace testing_support

#include "halvoran/application/core/BaseFactoryResettable.h"

#include "halvoran/application/core/FactoryResetErrors.h"
#include "halvoran/application/core/FactoryResetException.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Halvoran::Application::Core {
namespace {

// Records how often its reset work ran and reports a chosen outcome.
class CountingService : public BaseFactoryResettable {
public:
    CountingService() : BaseFactoryResettable("counting", false) {}

    boost::system::error_code OnFactoryReset() override
    {
        ++calls;
        if (fail)
            throw std::runtime_error("disk gone");
        return result;
    }

    int calls = 0;
    bool fail = false;
    boost::system::error_code result;
};

TEST(BaseFactoryResettable, ReportsIdAndPartialResetFlag)
{
    CountingService service;
    EXPECT_EQ(service.FactoryResettableId(), "counting");
    EXPECT_FALSE(service.SupportsPartialReset());
    EXPECT_EQ(service.FactoryResetState(), 0);
}

TEST(BaseFactoryResettable, SecondResetSucceedsWithoutRunningTheWorkAgain)
{
    CountingService service;
    EXPECT_FALSE(service.FactoryReset());
    EXPECT_EQ(service.FactoryResetState(), 1);

    auto const second = service.FactoryReset();
    EXPECT_EQ(second.value(), 0);
    EXPECT_EQ(&second.category(), &boost::system::system_category());
    EXPECT_EQ(service.calls, 1);
}

TEST(BaseFactoryResettable, FailedResetReportsItsErrorAndStillCounts)
{
    CountingService service;
    service.result = make_error_code(FactoryResetErrors::InvalidId);
    auto const result = service.FactoryReset();
    EXPECT_EQ(result, make_error_code(FactoryResetErrors::InvalidId));
    EXPECT_EQ(service.FactoryResetState(), 1);
}

TEST(BaseFactoryResettable, ThrowingResetLeavesTheServiceNotReset)
{
    CountingService service;
    service.fail = true;
    EXPECT_THROW(service.FactoryReset(), std::runtime_error);
    EXPECT_EQ(service.FactoryResetState(), 0);
    EXPECT_NO_THROW(service.VerifyValidFactoryResetState());
}

TEST(BaseFactoryResettable, RefusesServiceOnceReset)
{
    CountingService service;
    EXPECT_NO_THROW(service.VerifyValidFactoryResetState());
    service.FactoryReset();
    try {
        service.VerifyValidFactoryResetState();
        FAIL() << "no exception";
    } catch (FactoryResetException const& e) {
        EXPECT_STREQ(e.what(), "Device has been factory reset. Please reboot");
    }
}

TEST(FactoryResetErrors, CategoryNamesAndMessages)
{
    auto const& category = make_error_code(FactoryResetErrors::Success).category();
    EXPECT_STREQ(category.name(), "factory_reset_errors");
    struct Case {
        int value;
        char const* message;
    } const cases[] = {{0, "Success"}, {1, "Cannot factory reset as id is invalid"}, {2, ""}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(category.message(c.value), c.message);
    }
}

TEST(FactoryResetErrors, OnlySuccessIsNotAFailure)
{
    boost::system::error_code const invalid = FactoryResetErrors::InvalidId;
    EXPECT_TRUE(invalid.failed());
    EXPECT_EQ(invalid.value(), 1);
    EXPECT_FALSE(make_error_code(FactoryResetErrors::Success).failed());
}

} // namespace
} // namespace Halvoran::Application::Core

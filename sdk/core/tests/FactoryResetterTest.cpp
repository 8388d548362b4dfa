/*
 * Tests FactoryResetter, which maps ids to resettable services and runs their OnFactoryReset. A
 * registration does not keep its service alive: an expired one stays listed, looks up as null and
 * reports InvalidId when reset. Reset given a list returns one result per requested id in request
 * order, and an id never registered gets error value 1 in the factory_reset_errors category.
 * Without a list, Reset visits every registered id.
 */
#include "halvoran/application/core/FactoryResetter.h"

#include "halvoran/application/core/BaseFactoryResettable.h"
#include "halvoran/application/core/FactoryResetErrors.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace Halvoran::Application::Core {
namespace {

class CountingService : public BaseFactoryResettable {
public:
    // Every reset returns the given error, which lets a test make a service fail; resets counts
    // the calls.
    CountingService(std::string id, bool partial, boost::system::error_code result = {})
        : BaseFactoryResettable(std::move(id), partial), result_(result)
    {
    }
    boost::system::error_code OnFactoryReset() override
    {
        ++resets;
        return result_;
    }
    int resets = 0;

private:
    boost::system::error_code result_;
};

TEST(FactoryResetter, ResetsTheListedIdsInOrder)
{
    FactoryResetter resetter;
    auto const code = boost::system::errc::make_error_code(boost::system::errc::io_error);
    auto logs = std::make_shared<CountingService>("logs", true, code);
    resetter.Register("logs", logs);

    // The results follow the order of the requested ids, including the one that was never
    // registered.
    auto const results = resetter.Reset(std::vector<std::string>{"logs", "unknown"});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].id, "logs");
    EXPECT_EQ(results[0].error, code);
    EXPECT_EQ(results[1].id, "unknown");
    EXPECT_EQ(results[1].error.value(), 1);
    EXPECT_STREQ(results[1].error.category().name(), "factory_reset_errors");
    EXPECT_EQ(logs->resets, 1);
}

TEST(FactoryResetter, FirstRegistrationStays)
{
    FactoryResetter resetter;
    auto first = std::make_shared<CountingService>("store", false);
    auto second = std::make_shared<CountingService>("store", true);
    resetter.Register("store", first);
    // A second Register under the same id is ignored, so the first service, with partial reset
    // off, stays.
    resetter.Register("store", second);
    EXPECT_EQ(resetter.GetRegisteredIds(), std::vector<std::string>{"store"});
    EXPECT_EQ(resetter.GetResetterWithId("store"), first);
    EXPECT_FALSE(resetter.RegisteredIdSupportsPartialReset("store"));
}

TEST(FactoryResetter, ExpiredServiceStaysRegistered)
{
    FactoryResetter resetter;
    auto live = std::make_shared<CountingService>("live", true);
    resetter.Register("live", live);
    {
        auto gone = std::make_shared<CountingService>("gone", true);
        resetter.Register("gone", gone);
    }
    EXPECT_TRUE(resetter.HasRegisteredId("gone"));
    EXPECT_EQ(resetter.GetResetterWithId("gone"), nullptr);
    EXPECT_EQ(resetter.GetResetterWithId("absent"), nullptr);
    try {
        // Asking about partial reset for an expired service throws, because no live service is
        // left to answer.
        resetter.RegisteredIdSupportsPartialReset("gone");
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Provided id was not registered with the FactoryResetter");
    }

    // The loop checks each result by its id, so the test does not depend on the order in which
    // Reset visits registrations.
    auto results = resetter.Reset();
    ASSERT_EQ(results.size(), 2u);
    for (auto const& result : results) {
        SCOPED_TRACE(result.id);
        if (result.id == "gone")
            EXPECT_EQ(result.error, make_error_code(FactoryResetErrors::InvalidId));
        else
            EXPECT_FALSE(result.error);
    }
    EXPECT_EQ(live->resets, 1);
}

} // namespace
} // namespace Halvoran::Application::Core

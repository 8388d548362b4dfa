/*
 * Tests DefaultApplicationConfiguration through a subclass that can change the HTTP port and
 * counts its own Refresh and CommitChanges calls, while the fixture counts emissions of the
 * Refreshed signal. The tests check that the getters return the record given to the constructor
 * and that Reset empties every setting. They also check that CommitChanges emits Refreshed even
 * with nothing pending, that RollbackChanges restores the committed value without emitting, and
 * that CommitChangesEx neither commits nor refreshes.
 */
#include "halvoran/application/core/DefaultApplicationConfiguration.h"

#include <gtest/gtest.h>

namespace Halvoran::Application::Core {
namespace {

DefaultApplicationConfigurationData const data{"1.2.3", "nvr", 80, 443, "cert.pem", "key.pem"};

// Changes one setting the way a derived configuration does and records what
// this class calls on it.
class DerivedConfiguration : public DefaultApplicationConfiguration {
public:
    DerivedConfiguration() : DefaultApplicationConfiguration(data) {}

    // Writes into the protected httpPort_ setting. HasChanges then turns true, and HttpPort reads
    // the new value until a commit or rollback.
    void SetHttpPort(std::uint16_t port) { httpPort_.SetValue(port); }

    void Refresh() override
    {
        ++refreshes;
        DefaultApplicationConfiguration::Refresh();
    }

    void CommitChanges() override
    {
        ++commits;
        DefaultApplicationConfiguration::CommitChanges();
    }

    int refreshes = 0;
    int commits = 0;
};

class DefaultApplicationConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Connected after the fixture's configuration is constructed, so only emissions caused by
        // a test body are counted.
        configuration.Refreshed.connect([this] { ++refreshed; });
    }

    DerivedConfiguration configuration;
    int refreshed = 0;
};

TEST_F(DefaultApplicationConfigurationTest, GettersReturnTheRecord)
{
    EXPECT_EQ(configuration.Version(), "1.2.3");
    EXPECT_EQ(configuration.ProductType(), "nvr");
    EXPECT_EQ(configuration.HttpPort(), 80);
    EXPECT_EQ(configuration.HttpsPort(), 443);
    EXPECT_EQ(configuration.CertificateFile(), "cert.pem");
    EXPECT_EQ(configuration.PrivateKey(), "key.pem");
    EXPECT_FALSE(configuration.HasChanges());
}

TEST_F(DefaultApplicationConfigurationTest, ResetClearsEverySettingAndRefreshesOnce)
{
    configuration.Reset();
    EXPECT_EQ(configuration.Version(), "");
    EXPECT_EQ(configuration.ProductType(), "");
    EXPECT_EQ(configuration.HttpPort(), 0);
    EXPECT_EQ(configuration.HttpsPort(), 0);
    EXPECT_EQ(configuration.CertificateFile(), "");
    EXPECT_EQ(configuration.PrivateKey(), "");
    EXPECT_FALSE(configuration.HasChanges());
    EXPECT_EQ(refreshed, 1);
    // Reset commits and refreshes through the most derived overrides.
    EXPECT_EQ(configuration.commits, 1);
    EXPECT_EQ(configuration.refreshes, 1);
}

TEST_F(DefaultApplicationConfigurationTest, CommitAlwaysRefreshesAndRollbackNever)
{
    configuration.CommitChanges();
    // Nothing is pending here, yet Refreshed fires once, so commit emits regardless of changes.
    EXPECT_EQ(refreshed, 1);

    configuration.SetHttpPort(8080);
    EXPECT_TRUE(configuration.HasChanges());
    EXPECT_EQ(configuration.HttpPort(), 8080);
    configuration.RollbackChanges();
    EXPECT_EQ(configuration.HttpPort(), 80);
    EXPECT_EQ(refreshed, 1);

    configuration.SetHttpPort(8080);
    configuration.CommitChanges();
    EXPECT_FALSE(configuration.HasChanges());
    EXPECT_EQ(configuration.HttpPort(), 8080);
    EXPECT_EQ(refreshed, 2);
}

TEST_F(DefaultApplicationConfigurationTest, CommitChangesExLeavesChangesPending)
{
    configuration.SetHttpPort(8080);
    auto const result = configuration.CommitChangesEx();
    // With a change pending, CommitChangesEx returns AllFailed with no per-item results. Unlike
    // CommitChanges, it keeps the change and emits nothing.
    EXPECT_EQ(result.status, CommitStatus::AllFailed);
    EXPECT_TRUE(result.results.empty());
    EXPECT_TRUE(configuration.HasChanges());
    EXPECT_EQ(refreshed, 0);
}

TEST(IApplicationConfiguration, IdIsOneObject)
{
    EXPECT_EQ(IApplicationConfiguration::Id(), "application");
    // Comparing addresses checks that every call to Id returns a reference to the same string
    // object.
    EXPECT_EQ(&IApplicationConfiguration::Id(), &IApplicationConfiguration::Id());
}

} // namespace
} // namespace Halvoran::Application::Core

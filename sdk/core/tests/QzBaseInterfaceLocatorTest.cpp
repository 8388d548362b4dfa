/*
 * Tests QzBaseInterfaceLocator. Objects are held weakly, registered by interface type or by name,
 * and resolved by type or by the type's qualified name. A name stays taken even after its object
 * dies. The control-capability bit mask is also checked. IClock lives outside Core, so the lookup
 * key shows its full namespace.
 */
#include "halvoran/application/core/QzBaseInterfaceLocator.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace locator_test {

struct IClock {
    virtual ~IClock() = default;
    virtual int Now() const = 0;
};

struct FixedClock : IClock {
    int Now() const override { return 42; }
};

} // namespace locator_test

namespace Halvoran::Application::Core {
namespace {

using locator_test::FixedClock;
using locator_test::IClock;

// Runs f and requires a std::runtime_error whose message equals message exactly.
template <typename F>
void ExpectRuntimeError(F&& f, char const* message)
{
    try {
        f();
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

TEST(QzBaseInterfaceLocator, ResolvesByTypeAndByQualifiedName)
{
    QzBaseInterfaceLocator locator;
    auto clock = std::make_shared<FixedClock>();
    locator.RegisterInterface<IClock>(clock);

    auto const resolved = locator.ResolveInterface<IClock>();
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->Now(), 42);
    // Registering by type makes the object reachable under "locator_test::IClock", and that lookup
    // yields the same object.
    EXPECT_EQ(locator.ResolveInternal("locator_test::IClock").lock().get(), static_cast<void*>(resolved.get()));
}

TEST(QzBaseInterfaceLocator, UnknownNameIsAnError)
{
    QzBaseInterfaceLocator locator;
    ExpectRuntimeError([&] { locator.ResolveInternal("nothing"); }, "Could not locate type in IOC");
    ExpectRuntimeError([&] { locator.ResolveInterface<IClock>(); }, "Could not locate type in IOC");
}

TEST(QzBaseInterfaceLocator, NameIsTakenOnceEvenAfterItsServiceDied)
{
    QzBaseInterfaceLocator locator;
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    locator.RegisterInternal("counter", first);
    ExpectRuntimeError([&] { locator.RegisterInternal("counter", second); },
                       "ID already used to register another object");
    EXPECT_EQ(locator.ResolveInternal("counter").lock(), first);

    // The locator does not keep the object alive: once the only shared_ptr is reset the entry is
    // expired, yet the name still cannot be registered again.
    first.reset();
    EXPECT_TRUE(locator.ResolveInternal("counter").expired());
    ExpectRuntimeError([&] { locator.RegisterInternal("counter", second); },
                       "ID already used to register another object");
}

TEST(QzBaseInterfaceLocator, DeadServiceResolvesEmpty)
{
    QzBaseInterfaceLocator locator;
    auto clock = std::make_shared<FixedClock>();
    locator.RegisterInterface<IClock>(clock);
    clock.reset();
    // A dead service resolves to nullptr, whereas an unknown name throws.
    EXPECT_EQ(locator.ResolveInterface<IClock>(), nullptr);
}

TEST(QzBaseInterfaceLocator, ControlCapabilities)
{
    QzBaseInterfaceLocator locator;
    // Capabilities start at 0. A mask is supported only when all its bits are set, so 0b0110 needs
    // both 0b0100 and 0b0010. Set ORs bits in, Unset clears them, and clearing the unset 0b1000
    // changes nothing.
    EXPECT_EQ(locator.GetControlCaps(), 0u);
    EXPECT_TRUE(locator.IsSupportedControlCaps(0));
    locator.SetControlCaps(0b0100);
    EXPECT_FALSE(locator.IsSupportedControlCaps(0b0110));
    EXPECT_TRUE(locator.IsSupportedControlCaps(0b0100));
    locator.SetControlCaps(0b0010);
    EXPECT_TRUE(locator.IsSupportedControlCaps(0b0110));
    locator.UnsetControlCaps(0b1000);
    EXPECT_EQ(locator.GetControlCaps(), 0b0110u);
    locator.UnsetControlCaps(0b0100);
    EXPECT_EQ(locator.GetControlCaps(), 0b0010u);
}

} // namespace
} // namespace Halvoran::Application::Core

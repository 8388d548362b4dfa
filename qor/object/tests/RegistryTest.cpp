/*
 * Checks the object type registry, where a type id is the 32-bit MurmurHash3 of a dotted type
 * name. The ids are compared against pinned values and against a local reference hash. For each of
 * the seventeen built-in names, the tests look up the name, factory, save functions and load
 * functions, and they check that an unknown id gives null or empty results. Later tests cover the
 * registry's rules on the process-wide registry from registry::Get(): the first registration wins,
 * deregistering is idempotent, a moved-from Info keeps its id and name, and the GetMap lock can be
 * moved. A registry of its own then shows that a Scoped guard which did not register does not
 * remove the record.
 */
#include <qor/object/registry/Info.h>

#include <qor/object/Objects.h>
#include <qor/type/registry/Register.h>

#include "Archives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string_view>

namespace {

using namespace testing_object;
using qor::hash::MurmurThree32;
using qor::object::registry::Info;

// MurmurHash3 x86 32-bit written out from the published algorithm, to check
// the type ids against something other than the library's own code.
std::uint32_t Reference(std::string_view data, std::uint32_t seed = 0x0aef6901)
{
    // Here r is only 13 or 15, so both shifts stay below 32.
    auto rotl = [](std::uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
    // The bytes are read as unsigned char so that bytes with the high bit set enter the hash as
    // their full 0..255 value instead of a sign-extended one.
    auto const* bytes = reinterpret_cast<unsigned char const*>(data.data());
    std::size_t const n = data.size();
    std::uint32_t h = seed;
    std::size_t i = 0;
    // Whole 4-byte blocks are processed first, and i stops at the last multiple of 4 that fits.
    // For example, n = 5 gives one block (i = 4) and one tail byte.
    for (; i + 4 <= n; i += 4) {
        // The block is assembled little-endian: byte i is the lowest. The top byte is widened to
        // uint32 before the 24-bit shift, so the shift is done unsigned instead of in int.
        std::uint32_t k = bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | std::uint32_t(bytes[i + 3]) << 24;
        k *= 0xcc9e2d51;
        k = rotl(k, 15);
        k *= 0x1b873593;
        h ^= k;
        h = rotl(h, 13);
        h = h * 5 + 0xe6546b64;
    }
    // The 1 to 3 tail bytes are packed from last to first, so the first tail byte ends up lowest.
    // For "abc", n = 3 and i = 0, so k becomes 'c', then 'c'<<8|'b', then that <<8|'a'.
    std::uint32_t k = 0;
    for (std::size_t t = n - i; t > 0; --t)
        k = k << 8 | bytes[i + t - 1];
    // Tail mixing runs only when bytes remain, so "" and "abcd" skip it.
    if (n - i) {
        k *= 0xcc9e2d51;
        k = rotl(k, 15);
        k *= 0x1b873593;
        h ^= k;
    }
    // The length is folded in before the final avalanche of shifts and multiplies.
    h ^= static_cast<std::uint32_t>(n);
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

// These are the seventeen built-in type names. Order does not matter, but the distinct-id test
// compares its set size against this count.
constexpr char const* RegisteredNames[] = {
    "qor.object.Array",  "qor.object.Bool",   "qor.object.Dictionary", "qor.object.Double",
    "qor.object.Enum",   "qor.object.Float",  "qor.object.Int16",      "qor.object.Int32",
    "qor.object.Int64",  "qor.object.Int8",   "qor.object.Pointer",    "qor.object.ConstPointer",
    "qor.object.String", "qor.object.UInt16", "qor.object.UInt32",     "qor.object.UInt64",
    "qor.object.UInt8"};

// Pinned outputs catch a change that both the library and Reference could share. The empty string
// runs with no blocks and no tail.
TEST(TypeId, KnownValues)
{
    EXPECT_EQ(MurmurThree32::MakeData("").GetValue(), 0x5BF65230u);
    EXPECT_EQ(MurmurThree32::MakeData("abc").GetValue(), 0xDB7DA6F2u);
    EXPECT_EQ(MurmurThree32::MakeData("abcd").GetValue(), 0x6F9F0971u);
}

TEST(TypeId, AgreesWithReferenceOnTailsBlocksAndHighBytes)
{
    // Lengths 1 to 5 cover tails of 1, 2 and 3 bytes, one exact block, and a block plus a tail.
    // The two escaped strings cover the high bytes in the test name.
    for (std::string_view text : {"a", "ab", "abc", "abcd", "abcde", "\x80\xff\x7f", "\xff\xfe\xfd\xfc\xfb"}) {
        SCOPED_TRACE(std::string(text));
        // A std::string copy gives a NUL-terminated buffer for the char const* overload, and the
        // boost::string_view overload must hash to the same value.
        std::string const copy(text);
        EXPECT_EQ(MurmurThree32::MakeData(copy.c_str()).GetValue(), Reference(text));
        EXPECT_EQ(MurmurThree32::MakeData(boost::string_view(copy)).GetValue(), Reference(text));
    }
}

TEST(Registry, TheSeventeenTypesAreRegisteredUnderDistinctIds)
{
    std::set<std::uint32_t> ids;
    for (char const* name : RegisteredNames) {
        SCOPED_TRACE(name);
        // Each name must hash to the reference value, map back to the same name, make an object of
        // that type with empty options, and have every save and load function set.
        auto const id = MurmurThree32::MakeData(name);
        EXPECT_EQ(id.GetValue(), Reference(name));
        ids.insert(id.GetValue());
        ASSERT_NE(Object::TypeName(id), nullptr);
        EXPECT_STREQ(Object::TypeName(id), name);
        auto const made = Object::Make(id);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetType(), id);
        EXPECT_TRUE(made->GetOptions().Empty());
        auto const saves = Object::GetSaveFunctions(id);
        EXPECT_TRUE(std::get<0>(saves) && std::get<1>(saves) && std::get<2>(saves) && std::get<3>(saves));
        auto const loads = Object::GetLoadFunctions(id);
        EXPECT_TRUE(std::get<0>(loads) && std::get<1>(loads) && std::get<2>(loads));
    }
    // The set only reaches the list's size if no two of the seventeen names share an id.
    EXPECT_EQ(ids.size(), std::size(RegisteredNames));
}

TEST(Registry, DefaultObjects)
{
    // Default-made objects hold zero or empty values. The Array has no elements and no
    // requirement, and the Enum has type id 0 and raw value 0.
    auto const array = MakeAs<qor::object::Array<Object>>("qor.object.Array");
    EXPECT_TRUE(array->GetObjects().empty());
    EXPECT_FALSE(array->GetRequired());
    EXPECT_FALSE(MakeAs<qor::object::Bool>("qor.object.Bool")->value);
    EXPECT_EQ(MakeAs<qor::object::Double>("qor.object.Double")->value, 0.0);
    EXPECT_EQ(MakeAs<qor::object::Int32>("qor.object.Int32")->value, 0);
    EXPECT_EQ(MakeAs<qor::object::String>("qor.object.String")->value, "");
    EXPECT_EQ(MakeAs<qor::object::UInt64>("qor.object.UInt64")->value, 0u);
    auto const enumeration = MakeAs<qor::object::Enum<Object>>("qor.object.Enum");
    EXPECT_EQ(enumeration->GetEnumType().GetValue(), 0u);
    EXPECT_EQ(enumeration->GetRawValue(), 0u);
    auto const constPointer = Object::Make(Id("qor.object.ConstPointer"));
    // The extra parentheses keep the comma in the template arguments from splitting the macro
    // arguments. A ConstPointer is the void const Pointer, not the mutable one.
    EXPECT_TRUE((constPointer->Is<qor::object::Pointer<Object, void const>>()));
    EXPECT_FALSE((constPointer->Is<qor::object::Pointer<Object, void>>()));
}

TEST(Registry, UnregisteredIdGivesEmptyResults)
{
    // An unregistered id gives nullptr or empty functions from every lookup instead of throwing.
    auto const id = MurmurThree32::MakeData("test.not.Registered");
    EXPECT_EQ(Object::TypeName(id), nullptr);
    EXPECT_EQ(Object::Make(id), nullptr);
    EXPECT_FALSE(Object::GetConstructFunction(id));
    auto const saves = Object::GetSaveFunctions(id);
    EXPECT_FALSE(std::get<0>(saves) || std::get<1>(saves) || std::get<2>(saves) || std::get<3>(saves));
    auto const loads = Object::GetLoadFunctions(id);
    EXPECT_FALSE(std::get<0>(loads) || std::get<1>(loads) || std::get<2>(loads));
}

TEST(Registry, CopyMakesAnIndependentObjectOrNull)
{
    auto const source = std::make_shared<qor::object::Float>(1.5f);
    // Copy must return a new object, so the pointers differ, with the same value. A null source
    // gives null.
    auto const copy = Object::Copy(std::shared_ptr<Object const>(source));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->As<qor::object::Float>().value, 1.5f);
    EXPECT_EQ(Object::Copy(std::shared_ptr<Object const>()), nullptr);

    auto unregistered = qor::object::Dictionary<Object>(MurmurThree32::MakeData("test.not.Registered"),
                                                        qor::object::Required(), {});
    // An object whose type id was never registered copies to null.
    EXPECT_EQ(Object::Copy(unregistered), nullptr);
}

TEST(Registry, DuplicateRegistrationKeepsTheFirstRecord)
{
    auto& registry = qor::object::registry::Get();
    auto const id = MurmurThree32::MakeData("qor.object.Int32");
    bool called = false;
    // Register returns false for an id already present. The original name stays, and Make still
    // uses the original factory, as the never-set flag shows.
    EXPECT_FALSE(registry.Register(Info(id, "test.Impostor",
                                        [&called]() -> std::shared_ptr<Object> {
                                            called = true;
                                            return nullptr;
                                        },
                                        {}, {})));
    EXPECT_STREQ(Object::TypeName(id), "qor.object.Int32");
    ASSERT_NE(Object::Make(id), nullptr);
    EXPECT_FALSE(called);
}

TEST(Registry, DeregisterRemovesOnlyItsIdAndIgnoresUnknownIds)
{
    auto& registry = qor::object::registry::Get();
    auto const id = MurmurThree32::MakeData("test.Temporary");
    // The temporary type is deregistered again so that the shared registry ends as it began.
    // Repeated or unknown Deregister calls are harmless, and other entries stay.
    ASSERT_TRUE(registry.Register(
        Info(id, "test.Temporary", [] { return std::make_shared<qor::object::Int32>(1); }, {}, {})));
    EXPECT_STREQ(Object::TypeName(id), "test.Temporary");
    registry.Deregister(id);
    registry.Deregister(id);
    registry.Deregister(MurmurThree32::MakeData("test.Never"));
    EXPECT_EQ(Object::TypeName(id), nullptr);
    EXPECT_EQ(Object::Make(id), nullptr);
    EXPECT_STREQ(Object::TypeName(MurmurThree32::MakeData("qor.object.UInt16")), "qor.object.UInt16");
}

TEST(Registry, MovedFromRecordKeepsIdAndNameButNoFunctions)
{
    // Moving transfers the construct function, but the moved-from Info still reports id 7 and its
    // name.
    Info first(MurmurThree32(7), "test.Seven", [] { return std::shared_ptr<Object>(); }, {}, {});
    Info second(std::move(first));
    EXPECT_EQ(first.GetTypeNameId().GetValue(), 7u);
    EXPECT_STREQ(first.GetTypeName(), "test.Seven");
    EXPECT_FALSE(first.GetConstructFunction());
    EXPECT_TRUE(second.GetConstructFunction());
}

TEST(Registry, LockHoldsTheMutexUntilDestroyed)
{
    auto& registry = qor::object::registry::Get();
    {
        // GetMap returns a handle that holds the registry lock. Moving it hands the lock to
        // `moved`.
        auto lock = registry.GetMap();
        auto moved = std::move(lock);
        // The check uses at-least rather than equal, because the map may hold registrations beyond
        // the seventeen built-ins.
        EXPECT_GE(moved->size(), 17u);
    }
    // Released once, by the lock that held the action last.
    EXPECT_STREQ(Object::TypeName(MurmurThree32::MakeData("qor.object.Bool")), "qor.object.Bool");
}

TEST(Registry, SaveFunctionTupleText)
{
    std::ostringstream out;
    auto saves = Object::GetSaveFunctions(MurmurThree32::MakeData("qor.object.UInt16"));
    // The save tuple prints as one bool per format. Nulling element 1 turns "json" to false, so
    // element 1 is the json writer here.
    out << saves;
    std::get<1>(saves) = nullptr;
    out << ' ' << saves;
    EXPECT_EQ(out.str(), R"({"xml":true,"json":true,"binary":true} {"xml":true,"json":false,"binary":true})");
}

// A registry of its own, to show what a registration guard removes.
namespace scoped {

struct Root {
    using RootType = Root;
    virtual ~Root() = default;
};

// Record has the shape Registry<Record> takes: an id, a name, a factory, a one-element save tuple
// and an empty load tuple. The constructor drops the empty load tuple.
struct Record {
    using ConstructFunction = std::function<std::shared_ptr<Root>()>;
    using SaveFunctions = std::tuple<std::function<int()>>;
    using LoadFunctions = std::tuple<>;
    Record(MurmurThree32 id, char const* name, ConstructFunction construct, SaveFunctions saves, LoadFunctions)
        : id(id), name(name), construct(std::move(construct)), saves(std::move(saves))
    {
    }
    MurmurThree32 const& GetTypeNameId() const { return id; }
    MurmurThree32 id;
    char const* name;
    ConstructFunction construct;
    SaveFunctions saves;
};

struct First : Root {};
struct Second : Root {};

// The returned save function reports 1 for First and 2 for Second, so a lookup shows whose record
// is stored. The overload is chosen by the type_identity tags for the type and the function type.
template <typename T>
std::function<int()> MakeDefaultFunction(std::type_identity<T>, std::type_identity<std::function<int()>>)
{
    return [] { return std::is_same_v<T, First> ? 1 : 2; };
}

} // namespace scoped
} // namespace

// First and Second get the same name, so they hash to the same id and the second guard collides
// with the first.
template <>
struct qor::type::Name<scoped::First> {
    static constexpr char const* Value = "test.Shared";
};
template <>
struct qor::type::Name<scoped::Second> {
    static constexpr char const* Value = "test.Shared";
};

namespace {

TEST(RegistrationGuard, DuplicateGuardDoesNotRemoveTheOriginalRecord)
{
    using Registry = qor::type::Registry<scoped::Record>;
    Registry registry;
    auto const id = MurmurThree32::MakeData("test.Shared");
    // saveOf holds the map lock only inside the lambda. It returns 0 when the id is absent,
    // otherwise the stored save function's result.
    auto const saveOf = [&] {
        auto const map = registry.GetMap();
        auto const found = map->find(id);
        return found == map->end() ? 0 : std::get<0>(found->second.saves)();
    };
    {
        // The first guard registers and owns the record.
        qor::type::registry::detail::Scoped<scoped::First, Registry> first(registry);
        EXPECT_TRUE(first.Owns());
        {
            // The second guard finds the id taken, so it does not own the record.
            qor::type::registry::detail::Scoped<scoped::Second, Registry> second(registry);
            EXPECT_FALSE(second.Owns());
            EXPECT_EQ(saveOf(), 1);
        }
        // Destroying the non-owning guard left First's record in place.
        EXPECT_EQ(saveOf(), 1);
    }
    // Only the owning guard's destruction removes the record, so the lookup now falls back to 0.
    EXPECT_EQ(saveOf(), 0);
}

} // namespace

/*
 * Tests for DigitalInput, which pairs a target name with a DigitalIdleState, and
 * DigitalInputOptions, which lists supported idle states. They cover printed forms, JSON writing
 * and reading, error messages, and equality. The tests show that idle states travel as the
 * lowercase strings "open" and "closed", that unknown keys are ignored on read, that a failed read
 * leaves the destination unchanged, and that equality of options depends on list order.
 */
#include <halvoran/application/deviceio/IDigitalInputsControl.h>

#include "Printed.h"

#include <testing/MessageOf.h>

#include <gtest/gtest.h>


namespace {

using namespace Halvoran::Application::DeviceIO;
using nvr_testing::Printed;
using testing_support::MessageOf;
using Json = nlohmann::json;

TEST(DigitalInput, PrintedForms)
{
    // A default DigitalInput has an empty target and the CLOSED idle state.
    EXPECT_EQ(Printed(DigitalInput()), "DigitalInput{m_name = DigitalInputTarget{}, m_idleState = DigitalIdleState::CLOSED}");
    EXPECT_EQ(Printed(DigitalInput(DigitalInputTarget("m/d/1"), DigitalIdleState::OPEN)),
              "DigitalInput{m_name = DigitalInputTarget{m/d/1}, m_idleState = DigitalIdleState::OPEN}");
    EXPECT_EQ(Printed(DigitalInputOptions({DigitalIdleState::CLOSED, DigitalIdleState::OPEN})),
              "DigitalInputOptions{m_supportedIdleStates = {DigitalIdleState::CLOSED,DigitalIdleState::OPEN}}");
    EXPECT_EQ(Printed(DigitalInputOptions()), "DigitalInputOptions{m_supportedIdleStates = {}}");
    // A DigitalIdleState value with no named state prints as "unknown".
    EXPECT_EQ(Printed(static_cast<DigitalIdleState>(2)), "unknown");
}

TEST(DigitalInput, JsonRoundTrip)
{
    // Keys come out in alphabetical order because the default nlohmann::json object keeps its keys
    // sorted, not in insertion order.
    EXPECT_EQ(Json(DigitalInput()).dump(), R"({"idle_state":"closed","name":""})");
    // The "extra" key is ignored on read and does not appear when the input is written back.
    auto const json = Json::parse(R"({"name":"m/d/1","idle_state":"open","extra":1})");
    auto const input = json.get<DigitalInput>();
    EXPECT_EQ(input.Name().PathParts(), (std::vector<std::string>{"m", "d", "1"}));
    EXPECT_EQ(input.IdleState(), DigitalIdleState::OPEN);
    EXPECT_EQ(Json(input).dump(), R"({"idle_state":"open","name":"m/d/1"})");

    EXPECT_EQ(Json(DigitalInputOptions()).dump(), R"({"supported_idle_states":[]})");
    EXPECT_EQ(Json::parse(R"({"supported_idle_states":[]})").get<DigitalInputOptions>(), DigitalInputOptions());
    DigitalInputOptions const both({DigitalIdleState::OPEN, DigitalIdleState::CLOSED});
    EXPECT_EQ(Json(both).get<DigitalInputOptions>(), both);
}

TEST(DigitalInput, WriterSetsKeysOnAnObjectAndRefusesOtherValues)
{
    // The writer sets its two keys on an existing object: "keep" survives and "name" is
    // overwritten.
    Json json = {{"keep", 1}, {"name", "old"}};
    to_json(json, DigitalInput(DigitalInputTarget("m/d/2"), DigitalIdleState::CLOSED));
    EXPECT_EQ(json.dump(), R"({"idle_state":"closed","keep":1,"name":"m/d/2"})");
    Json array = Json::array();
    // With an array as the destination, the string operator[] throws type_error 305.
    EXPECT_EQ(MessageOf<Json::type_error>([&] { to_json(array, DigitalInput()); }),
              "[json.exception.type_error.305] cannot use operator[] with a string argument with array");
}

TEST(DigitalInput, AnUnknownIdleStateWritesNullAndCannotBeReadBack)
{
    // The value 2 writes a null idle_state, and null then matches neither known string on read, so
    // the read throws runtime_error.
    Json const json = DigitalInput(DigitalInputTarget("m/d/1"), static_cast<DigitalIdleState>(2));
    EXPECT_TRUE(json.at("idle_state").is_null());
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { (void)json.get<DigitalInput>(); }),
              "Unknown value for DigitalIdleState: null");
}

TEST(DigitalInput, BadDocumentsFailAndLeaveTheTarget)
{
    // The rows cover a wrong-case state name, a numeric state, missing keys, a non-object
    // document, and a wrong name type. The "{}" row reports name first, so name is read before
    // idle_state.
    struct Case {
        char const* document;
        char const* message;
    } const cases[] = {
        {R"({"name":"m/d/1","idle_state":"OPEN"})", "Unknown value for DigitalIdleState: \"OPEN\""},
        {R"({"name":"m/d/1","idle_state":1})", "Unknown value for DigitalIdleState: 1"},
        {R"({})", "[json.exception.out_of_range.403] key 'name' not found"},
        {R"({"name":"m/d/1"})", "[json.exception.out_of_range.403] key 'idle_state' not found"},
        {R"([])", "[json.exception.type_error.304] cannot use at() with array"},
        {R"({"name":5,"idle_state":"open"})", "[json.exception.type_error.302] type must be string, but is number"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.document);
        // A fresh input for each row lets every case check independently that nothing was
        // overwritten.
        DigitalInput input(DigitalInputTarget("x/y/z"), DigitalIdleState::OPEN);
        EXPECT_EQ(MessageOf<std::exception>([&] { from_json(Json::parse(c.document), input); }), c.message);
        EXPECT_EQ(input, DigitalInput(DigitalInputTarget("x/y/z"), DigitalIdleState::OPEN));
    }
    DigitalInputOptions options;
    // A null supported_idle_states is rejected rather than read as an empty list.
    EXPECT_EQ(MessageOf<Json::type_error>(
                  [&] { from_json(Json::parse(R"({"supported_idle_states":null})"), options); }),
              "[json.exception.type_error.302] type must be array, but is null");
}

TEST(DigitalInput, EqualityComparesEveryMemberInOrder)
{
    DigitalInputTarget const name("m/d/1");
    // A target built from one string equals one built from the same three pieces.
    EXPECT_EQ(DigitalInput(name, DigitalIdleState::OPEN), DigitalInput(DigitalInputTarget("m", "d", "1"), DigitalIdleState::OPEN));
    EXPECT_FALSE(DigitalInput(name, DigitalIdleState::OPEN) == DigitalInput(name, DigitalIdleState::CLOSED));
    // The same states in a different order make the options unequal.
    EXPECT_FALSE(DigitalInputOptions({DigitalIdleState::OPEN, DigitalIdleState::CLOSED}) ==
                 DigitalInputOptions({DigitalIdleState::CLOSED, DigitalIdleState::OPEN}));
}

} // namespace

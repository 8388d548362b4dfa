/*
 * Tests how RelayOutput and RelayOutputOptions print, write to JSON and read back from JSON.
 * Delays are stored as nanoseconds but are printed and written as whole milliseconds, cut toward
 * zero. On reading, a delay may be any number or a boolean, but it must fit the nanosecond range.
 * Other bad values fail with a set message, and a failed read must leave the target as it was.
 * Equality compares every member, including the order of lists.
 */
#include <halvoran/application/deviceio/IRelayOutputsControl.h>

#include "Printed.h"

#include <testing/MessageOf.h>

#include <gtest/gtest.h>


namespace {

using namespace Halvoran::Application::DeviceIO;
using namespace std::chrono_literals;
using nvr_testing::Printed;
using testing_support::MessageOf;
using Json = nlohmann::json;

// A shared target name, so that every expected printed and written form holds the same "m/d/1".
RelayOutputTarget const m_d_1("m/d/1");

Json Nested(std::size_t depth)
{
    // Nested(3) parses "[[[]]]", an array three levels deep. The bad-document test uses 513 levels
    // to pass the 512-level limit.
    return Json::parse(std::string(depth, '[') + std::string(depth, ']'));
}

TEST(RelayOutput, PrintedForms)
{
    EXPECT_EQ(Printed(RelayOutput(m_d_1, RelayMode::MONOSTABLE, 1500ms, RelayIdleState::OPEN)),
              "RelayOutput{m_name = RelayOutputTarget{m/d/1}, m_mode = RelayMode::MONOSTABLE, m_delayTime = 1500ms, "
              "m_idleState = RelayIdleState::OPEN}");
    EXPECT_EQ(Printed(RelayOutputOptions(m_d_1, {RelayMode::BISTABLE, RelayMode::MONOSTABLE}, {100ms, 500ms, 1000ms},
                                         true)),
              "RelayOutputOptions{m_relayOutputName = RelayOutputTarget{m/d/1}, m_supportedModes = "
              "{RelayMode::BISTABLE,RelayMode::MONOSTABLE}, m_supportedDelayTimes = {100,500,1000}ms, "
              "m_discreteDelayTimes = 1}");
    EXPECT_EQ(Printed(RelayOutputOptions()),
              "RelayOutputOptions{m_relayOutputName = RelayOutputTarget{}, m_supportedModes = {}, "
              "m_supportedDelayTimes = {}ms, m_discreteDelayTimes = 0}");
    // Enum values outside the named ones print as "unknown" instead of failing.
    EXPECT_EQ(Printed(static_cast<RelayMode>(2)), "unknown");
    EXPECT_EQ(Printed(static_cast<RelayIdleState>(7)), "unknown");
}

TEST(RelayOutput, DefaultJsonForms)
{
    // Keys come out sorted because nlohmann::json keeps object members in a std::map. A default
    // output writes delay 0, the "closed" idle state, the "bistable" mode and an empty name.
    EXPECT_EQ(Json(RelayOutput()).dump(), R"({"delay_time_ms":0,"idle_state":"closed","mode":"bistable","name":""})");
    EXPECT_EQ(Json(RelayOutputOptions()).dump(),
              R"({"discrete_delay_times":false,"relay_output_name":"","supported_delay_times_ms":[],"supported_modes":[]})");
}

TEST(RelayOutput, JsonRoundTrip)
{
    RelayOutput const output(m_d_1, RelayMode::MONOSTABLE, 1500ms, RelayIdleState::OPEN);
    EXPECT_EQ(Json(output).dump(), R"({"delay_time_ms":1500,"idle_state":"open","mode":"monostable","name":"m/d/1"})");
    EXPECT_EQ(Json(output).get<RelayOutput>(), output);

    RelayOutputOptions const options(m_d_1, {RelayMode::MONOSTABLE}, {100ms, 500ms}, true);
    EXPECT_EQ(Json(options).get<RelayOutputOptions>(), options);
    // The unknown key "other" is ignored when reading.
    auto const read = Json::parse(R"({"relay_output_name":"m/d/1","supported_modes":["monostable"],
        "supported_delay_times_ms":[100,500],"discrete_delay_times":true,"other":0})")
                          .get<RelayOutputOptions>();
    // 100 in the document becomes 100'000'000ns, so the millisecond value is scaled up on reading.
    EXPECT_EQ(read.SupportedDelayTimes(), (std::vector<RelayDelay>{100'000'000ns, 500'000'000ns}));
}

// Cutting toward zero differs from flooring for negative delays: -1'500'000ns gives -1ms, where a
// floor would give -2ms.
TEST(RelayOutput, DelaysAreWholeMillisecondsCutTowardZero)
{
    struct Case {
        std::int64_t ns;
        char const* printed;
        std::int64_t written;
    } const cases[] = {
        {1'999'999, "1ms", 1},
        {-1'500'000, "-1ms", -1},
        {0, "0ms", 0},
        // Far beyond 32 bits of milliseconds: kept whole.
        {9'000'000'000'000'000'000, "9000000000000ms", 9'000'000'000'000},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.ns);
        RelayOutput const output(m_d_1, RelayMode::BISTABLE, RelayDelay(c.ns), RelayIdleState::CLOSED);
        EXPECT_NE(Printed(output).find(std::string("m_delayTime = ") + c.printed), std::string::npos);
        Json const json = output;
        EXPECT_EQ(json.at("delay_time_ms").get<std::int64_t>(), c.written);
        // Reading multiplies the written milliseconds by 1'000'000, so 1'999'999ns comes back as
        // 1'000'000ns, not as the original value.
        EXPECT_EQ(json.get<RelayOutput>().DelayTime(), RelayDelay(c.written * 1'000'000));
    }
    // 3'000'000'000'000'000ns is 3'000'000'000ms, which is above the 32-bit maximum of
    // 2'147'483'647. The list must still write it whole.
    RelayOutputOptions const wide(m_d_1, {}, {RelayDelay(3'000'000'000'000'000)}, false);
    EXPECT_EQ(Json(wide).at("supported_delay_times_ms"), Json::array({3'000'000'000}));
    EXPECT_EQ(Json(wide).get<RelayOutputOptions>(), wide);
}

TEST(RelayOutput, DelayReadsAnyNumberOrBoolean)
{
    struct Case {
        Json value;
        RelayDelay expected;
    } const cases[] = {
        {Json(1.9), 1ms},
        {Json(true), 1ms},
        {Json(-2), -2ms},
        {Json(9223372036854), RelayDelay(9223372036854LL * 1'000'000)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value.dump());
        Json json = RelayOutput();
        json["delay_time_ms"] = c.value;
        EXPECT_EQ(json.get<RelayOutput>().DelayTime(), c.expected);
    }
}

TEST(RelayOutput, BadDocumentsFailAndLeaveTheTarget)
{
    auto const with = [](char const* key, Json value) {
        Json json = RelayOutput();
        json[key] = std::move(value);
        return json;
    };
    Json missing = RelayOutput();
    missing.erase("mode");
    // 9223372036855ms times 1'000'000 is above the int64 maximum of 9223372036854775807, so that
    // case reports "Delay out of range". The unsigned maximum and -1e300 fail the same way.
    struct Case {
        Json document;
        char const* message;
    } const cases[] = {
        {with("mode", "Bistable"), "Unknown value for RelayMode: \"Bistable\""},
        {with("idle_state", 0), "Unknown value for RelayIdleState: 0"},
        {with("delay_time_ms", "5"), "[json.exception.type_error.302] type must be number, but is string"},
        {with("delay_time_ms", 9223372036855), "Delay out of range: 9223372036855 ms"},
        {with("delay_time_ms", 18446744073709551615u), "Delay out of range: 18446744073709551615 ms"},
        {with("delay_time_ms", -1e300), "Delay out of range: -1e+300 ms"},
        {with("name", nullptr), "[json.exception.type_error.302] type must be string, but is null"},
        {missing, "[json.exception.out_of_range.403] key 'mode' not found"},
        {Json::array(), "[json.exception.type_error.304] cannot use at() with array"},
        // Too deep for the error text to hold it.
        {with("mode", Nested(513)), "JSON nested deeper than 512 levels"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.document.dump());
        // The target starts with values unlike the defaults, so any partial write by a failed read
        // would show.
        RelayOutput output(m_d_1, RelayMode::MONOSTABLE, 7ms, RelayIdleState::OPEN);
        EXPECT_EQ(MessageOf<std::exception>([&] { from_json(c.document, output); }), c.message);
        // A failed read must change no member, even when some keys read correctly before the
        // failure.
        EXPECT_EQ(output, RelayOutput(m_d_1, RelayMode::MONOSTABLE, 7ms, RelayIdleState::OPEN));
    }
}

TEST(RelayOutput, BadOptionsFail)
{
    auto const with = [](char const* key, Json value) {
        Json json = RelayOutputOptions();
        json[key] = std::move(value);
        return json;
    };
    struct Case {
        Json document;
        char const* message;
    } const cases[] = {
        {with("discrete_delay_times", 1), "[json.exception.type_error.302] type must be boolean, but is number"},
        {with("supported_modes", "bistable"), "[json.exception.type_error.302] type must be array, but is string"},
        {with("supported_delay_times_ms", Json::object()),
         "[json.exception.type_error.302] type must be array, but is object"},
        {with("supported_delay_times_ms", Json::array({1, "2"})),
         "[json.exception.type_error.302] type must be number, but is string"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.document.dump());
        // Here a boolean is required. That differs from delay_time_ms, which also accepts true.
        RelayOutputOptions options;
        EXPECT_EQ(MessageOf<std::exception>([&] { from_json(c.document, options); }), c.message);
    }
}

TEST(RelayOutput, AnUnknownModeWritesNull)
{
    // The value 2 is not a known mode, so it is written as null. Reading that null back then
    // fails, which means an unknown mode does not survive a round trip.
    Json const json = RelayOutput(m_d_1, static_cast<RelayMode>(2), 0ms, RelayIdleState::CLOSED);
    EXPECT_TRUE(json.at("mode").is_null());
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { (void)json.get<RelayOutput>(); }), "Unknown value for RelayMode: null");
}

TEST(RelayOutput, EqualityIsMemberWiseAndOrdered)
{
    // Both outputs print and write as 1ms, but equality compares the stored nanoseconds, so they
    // are not equal.
    EXPECT_FALSE(RelayOutput(m_d_1, RelayMode::BISTABLE, 1999999ns, RelayIdleState::CLOSED) ==
                 RelayOutput(m_d_1, RelayMode::BISTABLE, 1ms, RelayIdleState::CLOSED));
    // The same modes in another order make the options unequal.
    EXPECT_FALSE(RelayOutputOptions(m_d_1, {RelayMode::BISTABLE, RelayMode::MONOSTABLE}, {}, false) ==
                 RelayOutputOptions(m_d_1, {RelayMode::MONOSTABLE, RelayMode::BISTABLE}, {}, false));
}

} // namespace

/*
 * Gives RelayMode, RelayIdleState, RelayOutput and RelayOutputOptions their equality, their
 * printed form and their JSON form. Delays are RelayDelay values counted in nanoseconds, but they
 * travel and print as whole milliseconds. Writers cut them toward zero through ToMilliseconds, and
 * readers go through ReadDelay, which checks the range before scaling. Records are written as keys
 * set on an existing object and read key by key into locals, so a failing key leaves the target
 * unchanged.
 */
#include <halvoran/application/deviceio/IRelayOutputsControl.h>

#include "EnumText.h"

#include <limits>
#include <ostream>
#include <stdexcept>

namespace Halvoran::Application::DeviceIO {

namespace {

constexpr char BISTABLE_NAME[] = "bistable";
constexpr char MONOSTABLE_NAME[] = "monostable";
constexpr char CLOSED_NAME[] = "closed";
constexpr char OPEN_NAME[] = "open";

constexpr detail::EnumTexts<RelayMode, 2> MODE_TEXTS{{
    {RelayMode::BISTABLE, BISTABLE_NAME},
    {RelayMode::MONOSTABLE, MONOSTABLE_NAME},
}};
constexpr detail::EnumTexts<RelayMode, 2> PRINTED_MODES{{
    {RelayMode::BISTABLE, "RelayMode::BISTABLE"},
    {RelayMode::MONOSTABLE, "RelayMode::MONOSTABLE"},
}};
constexpr detail::EnumTexts<RelayIdleState, 2> IDLE_TEXTS{{
    {RelayIdleState::CLOSED, CLOSED_NAME},
    {RelayIdleState::OPEN, OPEN_NAME},
}};
constexpr detail::EnumTexts<RelayIdleState, 2> PRINTED_IDLE_STATES{{
    {RelayIdleState::CLOSED, "RelayIdleState::CLOSED"},
    {RelayIdleState::OPEN, "RelayIdleState::OPEN"},
}};

// Nanoseconds in one millisecond: ToMilliseconds divides by it and ReadDelay multiplies by it.
constexpr std::int64_t NS_PER_MS = 1'000'000;

// Whole milliseconds, cut toward zero.
std::int64_t ToMilliseconds(RelayDelay delay) { return delay.count() / NS_PER_MS; }

// Gives one whole-millisecond count per delay, in the same order, for JSON and printing; for
// example, 2'500'000 ns becomes 2.
std::vector<std::int64_t> ToVector(std::vector<RelayDelay> const& delays)
{
    std::vector<std::int64_t> milliseconds;
    milliseconds.reserve(delays.size());
    for (auto const delay : delays) {
        milliseconds.push_back(ToMilliseconds(delay));
    }
    return milliseconds;
}

// Any JSON number (a fraction cut off) or boolean as milliseconds; anything
// else is the JSON library's type error. Counts beyond the nanosecond range
// are refused rather than wrapped.
RelayDelay ReadDelay(nlohmann::json const& json)
{
    // The largest millisecond count whose nanosecond product fits std::int64_t is 9223372036854,
    // because the division truncates.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / NS_PER_MS;
    bool inRange = true;
    // Unsigned is tested before integer because positive JSON integers are held unsigned and also
    // count as integers; negative integers reach the signed branch.
    if (json.is_number_unsigned()) {
        inRange = json.get<std::uint64_t>() <= static_cast<std::uint64_t>(limit);
    } else if (json.is_number_float()) {
        auto const value = json.get<double>();
        // The strict bounds lie one past the limit, so any fraction that truncates into range is
        // admitted, e.g. 9223372036854.5 but not 9223372036855.0. NaN fails both comparisons and
        // is refused.
        inRange = value > -static_cast<double>(limit) - 1.0 && value < static_cast<double>(limit) + 1.0;
    } else if (json.is_number_integer()) {
        auto const value = json.get<std::int64_t>();
        inRange = value >= -limit && value <= limit;
    }
    // Strings, null, arrays, objects and booleans pass this check untouched: booleans are read
    // below, and the rest fail in get with the library's type error.
    if (!inRange) {
        throw std::out_of_range("Delay out of range: " + json.dump() + " ms");
    }
    // The conversion cuts a float toward zero, so 2.9 gives 2 ms and -2.9 gives -2 ms; true counts
    // as 1 ms.
    auto const milliseconds = json.is_boolean() ? std::int64_t{json.get<bool>()} : json.get<std::int64_t>();
    // This cannot overflow, because the checks above keep the count within plus or minus the
    // limit.
    return RelayDelay(milliseconds * NS_PER_MS);
}

void EnsureObject(nlohmann::json& json)
{
    if (json.is_null()) {
        json = nlohmann::json::object();
    }
}

} // namespace

RelayOutput::RelayOutput(RelayOutputTarget const& name, RelayMode mode, RelayDelay const& delayTime,
                         RelayIdleState idleState)
    : m_name(name), m_mode(mode), m_delayTime(delayTime), m_idleState(idleState)
{
}

RelayOutputOptions::RelayOutputOptions(RelayOutputTarget const& relayOutputName,
                                       std::vector<RelayMode> const& supportedModes,
                                       std::vector<RelayDelay> const& supportedDelayTimes, bool discreteDelayTimes)
    : m_relayOutputName(relayOutputName), m_supportedModes(supportedModes),
      m_supportedDelayTimes(supportedDelayTimes), m_discreteDelayTimes(discreteDelayTimes)
{
}

bool operator==(RelayOutput const& left, RelayOutput const& right) { return left.as_tuple() == right.as_tuple(); }

bool operator==(RelayOutputOptions const& left, RelayOutputOptions const& right)
{
    return left.as_tuple() == right.as_tuple();
}

std::ostream& operator<<(std::ostream& stream, RelayMode mode)
{
    return stream << detail::EnumTextOr(mode, PRINTED_MODES, "unknown");
}

std::ostream& operator<<(std::ostream& stream, RelayIdleState state)
{
    return stream << detail::EnumTextOr(state, PRINTED_IDLE_STATES, "unknown");
}

std::ostream& operator<<(std::ostream& stream, RelayOutput const& output)
{
    // The delay prints in whole milliseconds, so 1'500'000 ns shows as 1ms.
    return stream << "RelayOutput{m_name = " << output.Name() << ", m_mode = " << output.Mode()
                  << ", m_delayTime = " << ToMilliseconds(output.DelayTime())
                  << "ms, m_idleState = " << output.IdleState() << '}';
}

std::ostream& operator<<(std::ostream& stream, RelayOutputOptions const& options)
{
    stream << "RelayOutputOptions{m_relayOutputName = " << options.RelayOutputName() << ", m_supportedModes = {";
    char const* separator = "";
    for (auto const mode : options.SupportedModes()) {
        stream << separator << mode;
        separator = ",";
    }
    stream << "}, m_supportedDelayTimes = {";
    separator = "";
    for (auto const milliseconds : ToVector(options.SupportedDelayTimes())) {
        stream << separator << milliseconds;
        separator = ",";
    }
    return stream << "}ms, m_discreteDelayTimes = " << options.DiscreteDelayTimes() << '}';
}

void to_json(nlohmann::json& json, RelayMode mode) { detail::WriteEnumText(json, mode, MODE_TEXTS); }

void from_json(nlohmann::json const& json, RelayMode& mode)
{
    mode = detail::ReadEnumText(json, MODE_TEXTS, "Unknown value for RelayMode: ");
}

void to_json(nlohmann::json& json, RelayIdleState state) { detail::WriteEnumText(json, state, IDLE_TEXTS); }

void from_json(nlohmann::json const& json, RelayIdleState& state)
{
    state = detail::ReadEnumText(json, IDLE_TEXTS, "Unknown value for RelayIdleState: ");
}

void to_json(nlohmann::json& json, RelayOutput const& output)
{
    EnsureObject(json);
    json["name"] = output.Name();
    json["mode"] = output.Mode();
    // The delay is written as whole milliseconds, so a sub-millisecond remainder is lost and
    // reading it back gives the truncated delay.
    json["delay_time_ms"] = ToMilliseconds(output.DelayTime());
    json["idle_state"] = output.IdleState();
}

void from_json(nlohmann::json const& json, RelayOutput& output)
{
    auto const name = json.at("name").get<RelayOutputTarget>();
    auto const mode = json.at("mode").get<RelayMode>();
    // This goes through ReadDelay rather than get, so an out-of-range count throws
    // std::out_of_range instead of wrapping.
    auto const delay = ReadDelay(json.at("delay_time_ms"));
    auto const idleState = json.at("idle_state").get<RelayIdleState>();
    output = RelayOutput(name, mode, delay, idleState);
}

void to_json(nlohmann::json& json, RelayOutputOptions const& options)
{
    EnsureObject(json);
    json["relay_output_name"] = options.RelayOutputName();
    json["supported_modes"] = options.SupportedModes();
    json["supported_delay_times_ms"] = ToVector(options.SupportedDelayTimes());
    json["discrete_delay_times"] = options.DiscreteDelayTimes();
}

void from_json(nlohmann::json const& json, RelayOutputOptions& options)
{
    auto const name = json.at("relay_output_name").get<RelayOutputTarget>();
    auto const modes = json.at("supported_modes").get<std::vector<RelayMode>>();
    auto const& delaysJson = json.at("supported_delay_times_ms");
    // Only arrays get past this check, so the loop below never iterates an object's members as
    // delays.
    if (!delaysJson.is_array()) {
        // The library's own wording for a list that is not an array.
        (void)delaysJson.get<std::vector<std::int64_t>>();
    }
    std::vector<RelayDelay> delays;
    delays.reserve(delaysJson.size());
    // Each element is checked and scaled on its own; the first bad one throws, and options keeps
    // its old value.
    for (auto const& element : delaysJson) {
        delays.push_back(ReadDelay(element));
    }
    auto const discrete = json.at("discrete_delay_times").get<bool>();
    options = RelayOutputOptions(name, modes, delays, discrete);
}

} // namespace Halvoran::Application::DeviceIO

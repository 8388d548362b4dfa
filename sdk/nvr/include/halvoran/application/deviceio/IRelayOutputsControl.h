// Relay outputs of a device: the relay's mode and idle state, the setting of
// one output, what an output supports, their printed and JSON forms, and the
// control interface a device offers for its outputs.
//
// Delays are nanosecond durations and appear as whole milliseconds (cut
// toward zero) in every printed and JSON form; the full 64-bit range is kept
// both ways. Nothing here checks a setting against the options of its
// output: the records only carry values.
//
// The records are plain values. A device with relay outputs sets its
// RelayOutputs capability and registers an IRelayOutputsControl in its
// interface locator; implementations are shared objects that set their own
// thread rules.
#pragma once

#include <halvoran/application/deviceio/DeviceIOTargets.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <tuple>
#include <vector>

namespace Halvoran::Application::DeviceIO {

enum class RelayMode : std::int32_t {
    BISTABLE = 0,
    MONOSTABLE = 1,
};

enum class RelayIdleState : std::int32_t {
    CLOSED = 0,
    OPEN = 1,
};

using RelayDelay = std::chrono::nanoseconds;

class RelayOutput {
public:
    RelayOutput() = default;
    RelayOutput(RelayOutputTarget const& name, RelayMode mode, RelayDelay const& delayTime, RelayIdleState idleState);

    RelayOutputTarget const& Name() const { return m_name; }
    RelayMode Mode() const { return m_mode; }
    RelayDelay DelayTime() const { return m_delayTime; }
    RelayIdleState IdleState() const { return m_idleState; }
    auto as_tuple() const { return std::tie(m_name, m_mode, m_delayTime, m_idleState); }

private:
    RelayOutputTarget m_name;
    RelayMode m_mode = RelayMode::BISTABLE;
    RelayDelay m_delayTime{0};
    RelayIdleState m_idleState = RelayIdleState::CLOSED;
};

class RelayOutputOptions {
public:
    RelayOutputOptions() = default;
    RelayOutputOptions(RelayOutputTarget const& relayOutputName, std::vector<RelayMode> const& supportedModes,
                       std::vector<RelayDelay> const& supportedDelayTimes, bool discreteDelayTimes);

    RelayOutputTarget const& RelayOutputName() const { return m_relayOutputName; }
    std::vector<RelayMode> SupportedModes() const { return m_supportedModes; }
    std::vector<RelayDelay> SupportedDelayTimes() const { return m_supportedDelayTimes; }
    bool DiscreteDelayTimes() const { return m_discreteDelayTimes; }
    auto as_tuple() const
    {
        return std::tie(m_relayOutputName, m_supportedModes, m_supportedDelayTimes, m_discreteDelayTimes);
    }

private:
    RelayOutputTarget m_relayOutputName;
    std::vector<RelayMode> m_supportedModes;
    std::vector<RelayDelay> m_supportedDelayTimes;
    bool m_discreteDelayTimes = false;
};

bool operator==(RelayOutput const& left, RelayOutput const& right);
bool operator==(RelayOutputOptions const& left, RelayOutputOptions const& right);

// "RelayMode::BISTABLE", "RelayMode::MONOSTABLE" or "unknown".
std::ostream& operator<<(std::ostream& stream, RelayMode mode);
// "RelayIdleState::CLOSED", "RelayIdleState::OPEN" or "unknown".
std::ostream& operator<<(std::ostream& stream, RelayIdleState state);
// RelayOutput{m_name = RelayOutputTarget{m/d/1}, m_mode = RelayMode::MONOSTABLE,
//             m_delayTime = 1500ms, m_idleState = RelayIdleState::OPEN}
std::ostream& operator<<(std::ostream& stream, RelayOutput const& output);
// RelayOutputOptions{m_relayOutputName = RelayOutputTarget{m/d/1}, m_supportedModes = {...},
//                    m_supportedDelayTimes = {100,500}ms, m_discreteDelayTimes = 1}
std::ostream& operator<<(std::ostream& stream, RelayOutputOptions const& options);

// "bistable"/"monostable" and "closed"/"open"; another value leaves the JSON
// value as it was. Reading anything else throws std::runtime_error "Unknown
// value for RelayMode: " (or RelayIdleState) and the compact JSON text.
void to_json(nlohmann::json& json, RelayMode mode);
void from_json(nlohmann::json const& json, RelayMode& mode);
void to_json(nlohmann::json& json, RelayIdleState state);
void from_json(nlohmann::json const& json, RelayIdleState& state);
// {"delay_time_ms", "idle_state", "mode", "name"}: the writer sets its keys
// on a null or object value; the reader needs every key and changes the
// target only when all have been read. A delay whose milliseconds do not fit
// the nanosecond range throws std::out_of_range.
void to_json(nlohmann::json& json, RelayOutput const& output);
void from_json(nlohmann::json const& json, RelayOutput& output);
// {"discrete_delay_times", "relay_output_name", "supported_delay_times_ms",
//  "supported_modes"}, with the same rules.
void to_json(nlohmann::json& json, RelayOutputOptions const& options);
void from_json(nlohmann::json const& json, RelayOutputOptions& options);

class IRelayOutputsControl : public std::enable_shared_from_this<IRelayOutputsControl> {
public:
    virtual ~IRelayOutputsControl() = default;

    virtual RelayOutputOptions GetRelayOutputOptions(RelayOutputTarget const& output) = 0;
    virtual RelayOutput GetRelayOutputConfiguration(RelayOutputTarget const& output) = 0;
    virtual void SetRelayOutputConfiguration(RelayOutput const& output) = 0;
    // Drives the output away from (true) or back to (false) its idle state.
    virtual void SetRelayOutputState(RelayOutputTarget const& output, bool active) = 0;
    virtual bool GetRelayOutputState(RelayOutputTarget const& output) = 0;
    // Every relay output of the device.
    virtual std::vector<RelayOutputTarget> GetRelayOutputs() = 0;
};

} // namespace Halvoran::Application::DeviceIO

// Digital inputs of a device: the idle state of an input, the setting of one
// input, the idle states an input supports, their printed and JSON forms,
// and the control interface a device offers for its inputs.
//
// The records are plain values. A device with digital inputs sets its
// DigitalInputs capability and registers an IDigitalInputsControl in its
// interface locator; implementations are shared objects that set their own
// thread rules.
#pragma once

#include <halvoran/application/deviceio/DeviceIOTargets.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <tuple>
#include <vector>

namespace Halvoran::Application::DeviceIO {

enum class DigitalIdleState : std::int32_t {
    CLOSED = 0,
    OPEN = 1,
};

class DigitalInput {
public:
    DigitalInput() = default;
    DigitalInput(DigitalInputTarget const& name, DigitalIdleState idleState);

    DigitalInputTarget const& Name() const { return m_name; }
    DigitalIdleState const& IdleState() const { return m_idleState; }
    auto as_tuple() const { return std::tie(m_name, m_idleState); }

private:
    DigitalInputTarget m_name;
    DigitalIdleState m_idleState = DigitalIdleState::CLOSED;
};

class DigitalInputOptions {
public:
    DigitalInputOptions() = default;
    explicit DigitalInputOptions(std::vector<DigitalIdleState> const& supportedIdleStates);

    std::vector<DigitalIdleState> SupportedIdleStates() const { return m_supportedIdleStates; }
    auto as_tuple() const { return std::tie(m_supportedIdleStates); }

private:
    std::vector<DigitalIdleState> m_supportedIdleStates;
};

bool operator==(DigitalInput const& left, DigitalInput const& right);
bool operator==(DigitalInputOptions const& left, DigitalInputOptions const& right);

// "DigitalIdleState::CLOSED", "DigitalIdleState::OPEN" or "unknown".
std::ostream& operator<<(std::ostream& stream, DigitalIdleState state);
// DigitalInput{m_name = DigitalInputTarget{m/d/1}, m_idleState = DigitalIdleState::OPEN}
std::ostream& operator<<(std::ostream& stream, DigitalInput const& input);
// DigitalInputOptions{m_supportedIdleStates = {DigitalIdleState::CLOSED,DigitalIdleState::OPEN}}
std::ostream& operator<<(std::ostream& stream, DigitalInputOptions const& options);

// "closed" or "open"; another value leaves the JSON value as it was. Reading
// anything else throws std::runtime_error "Unknown value for
// DigitalIdleState: " and the compact JSON text.
void to_json(nlohmann::json& json, DigitalIdleState state);
void from_json(nlohmann::json const& json, DigitalIdleState& state);
// {"idle_state": ..., "name": ...}: the writer sets its keys on a null or
// object value; the reader needs both keys and changes the target only when
// every key has been read.
void to_json(nlohmann::json& json, DigitalInput const& input);
void from_json(nlohmann::json const& json, DigitalInput& input);
// {"supported_idle_states": [...]}
void to_json(nlohmann::json& json, DigitalInputOptions const& options);
void from_json(nlohmann::json const& json, DigitalInputOptions& options);

class IDigitalInputsControl : public std::enable_shared_from_this<IDigitalInputsControl> {
public:
    virtual ~IDigitalInputsControl() = default;

    virtual DigitalInputOptions GetDigitalInputOptions(DigitalInputTarget const& input) = 0;
    virtual DigitalInput GetDigitalInputConfiguration(DigitalInputTarget const& input) = 0;
    virtual void SetDigitalInputConfiguration(DigitalInput const& input) = 0;
    // True while the input is away from its idle state.
    virtual bool GetDigitalInputState(DigitalInputTarget const& input) = 0;
    // Every digital input of the device.
    virtual std::vector<DigitalInputTarget> GetDigitalInputs() = 0;
};

} // namespace Halvoran::Application::DeviceIO

/*
 * Gives DigitalIdleState, DigitalInput and DigitalInputOptions their equality, their printed form
 * and their JSON form. The state uses two separate tables from EnumText.h: lower-case texts for
 * JSON and qualified names for printing, both matched case-sensitively. The records are JSON
 * objects whose keys are set on an existing object. Readers take every key before assigning, so a
 * failure leaves the target unchanged.
 */
#include <halvoran/application/deviceio/IDigitalInputsControl.h>

#include "EnumText.h"

#include <ostream>

namespace Halvoran::Application::DeviceIO {

namespace {

constexpr char CLOSED_NAME[] = "closed";
constexpr char OPEN_NAME[] = "open";

// JSON reading matches these exact texts, so "Closed" is refused.
constexpr detail::EnumTexts<DigitalIdleState, 2> JSON_TEXTS{{
    {DigitalIdleState::CLOSED, CLOSED_NAME},
    {DigitalIdleState::OPEN, OPEN_NAME},
}};

constexpr detail::EnumTexts<DigitalIdleState, 2> PRINTED_TEXTS{{
    {DigitalIdleState::CLOSED, "DigitalIdleState::CLOSED"},
    {DigitalIdleState::OPEN, "DigitalIdleState::OPEN"},
}};

} // namespace

DigitalInput::DigitalInput(DigitalInputTarget const& name, DigitalIdleState idleState)
    : m_name(name), m_idleState(idleState)
{
}

DigitalInputOptions::DigitalInputOptions(std::vector<DigitalIdleState> const& supportedIdleStates)
    : m_supportedIdleStates(supportedIdleStates)
{
}

bool operator==(DigitalInput const& left, DigitalInput const& right) { return left.as_tuple() == right.as_tuple(); }

bool operator==(DigitalInputOptions const& left, DigitalInputOptions const& right)
{
    return left.as_tuple() == right.as_tuple();
}

std::ostream& operator<<(std::ostream& stream, DigitalIdleState state)
{
    // A value that is in neither row prints as "unknown" instead of throwing.
    return stream << detail::EnumTextOr(state, PRINTED_TEXTS, "unknown");
}

std::ostream& operator<<(std::ostream& stream, DigitalInput const& input)
{
    return stream << "DigitalInput{m_name = " << input.Name() << ", m_idleState = " << input.IdleState() << '}';
}

std::ostream& operator<<(std::ostream& stream, DigitalInputOptions const& options)
{
    stream << "DigitalInputOptions{m_supportedIdleStates = {";
    char const* separator = "";
    // States are joined by a comma with no space, e.g.
    // {DigitalIdleState::CLOSED,DigitalIdleState::OPEN}, and an empty list prints as {}.
    for (auto const state : options.SupportedIdleStates()) {
        stream << separator << state;
        separator = ",";
    }
    return stream << "}}";
}

void to_json(nlohmann::json& json, DigitalIdleState state) { detail::WriteEnumText(json, state, JSON_TEXTS); }

void from_json(nlohmann::json const& json, DigitalIdleState& state)
{
    state = detail::ReadEnumText(json, JSON_TEXTS, "Unknown value for DigitalIdleState: ");
}

void to_json(nlohmann::json& json, DigitalInput const& input)
{
    if (json.is_null()) {
        json = nlohmann::json::object();
    }
    json["name"] = input.Name();
    // An idle state outside the table writes null here, because WriteEnumText leaves the fresh
    // value untouched.
    json["idle_state"] = input.IdleState();
}

void from_json(nlohmann::json const& json, DigitalInput& input)
{
    auto name = json.at("name").get<DigitalInputTarget>();
    auto const idleState = json.at("idle_state").get<DigitalIdleState>();
    input = DigitalInput(name, idleState);
}

void to_json(nlohmann::json& json, DigitalInputOptions const& options)
{
    if (json.is_null()) {
        json = nlohmann::json::object();
    }
    json["supported_idle_states"] = options.SupportedIdleStates();
}

void from_json(nlohmann::json const& json, DigitalInputOptions& options)
{
    // Every element goes through the DigitalIdleState reader, so one unknown text throws for the
    // whole list and options keeps its old value.
    options = DigitalInputOptions(json.at("supported_idle_states").get<std::vector<DigitalIdleState>>());
}

} // namespace Halvoran::Application::DeviceIO

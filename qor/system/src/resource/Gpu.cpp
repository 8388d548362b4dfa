/*
 * Base GPU monitor that turns each raw reading into an optional and serialises the results. Each
 * Try getter calls its raw getter through TryGet, so one failing sensor gives an empty value and a
 * line on stderr instead of an exception. ToJson gathers the device info, the name, utilisation,
 * temperature and a nested memory object, writing JSON null for any reading that failed.
 */
#include "qor/system/resource/Gpu.h"

#include <iostream>

namespace qor::system::resource {

namespace {

// Runs `read`; a std::exception is logged and becomes boost::none. Anything thrown that does not
// derive from std::exception leaves this noexcept function and ends the program through
// std::terminate.
template <typename T, typename Reader>
boost::optional<T> TryGet(Reader read) noexcept
{
    try {
        return read();
    } catch (std::exception const& error) {
        std::cerr << "Error: " << error.what() << std::endl;
        return boost::none;
    }
}

template <typename T>
boost::json::value ToValue(boost::optional<T> const& value)
{
    // An empty optional becomes JSON null; any other value is widened to uint64, so the 32-bit
    // readings serialise as the same number type.
    if (!value)
        return nullptr;
    return static_cast<std::uint64_t>(*value);
}

} // namespace

Gpu::~Gpu() = default;

std::string const& Gpu::GetModelName() const
{
    return info_.GetProduct();
}

boost::optional<std::uint64_t> Gpu::TryGetTotalMemory() const noexcept
{
    return TryGet<std::uint64_t>([this] { return GetTotalMemory(); });
}

boost::optional<std::uint64_t> Gpu::TryGetUsedMemory() const noexcept
{
    return TryGet<std::uint64_t>([this] { return GetUsedMemory(); });
}

boost::optional<std::uint64_t> Gpu::TryGetAvailableMemory() const noexcept
{
    return TryGet<std::uint64_t>([this] { return GetAvailableMemory(); });
}

boost::optional<std::uint32_t> Gpu::TryGetUtilisation() const noexcept
{
    return TryGet<std::uint32_t>([this] { return GetUtilisation(); });
}

boost::optional<std::uint32_t> Gpu::TryGetTemperature() const noexcept
{
    return TryGet<std::uint32_t>([this] { return GetTemperature(); });
}

boost::json::object Gpu::ToJson() const
{
    boost::json::object json;
    json["device"] = info_.ToJson();
    json["name"] = GetModelName();
    json["utilisation"] = ToValue(TryGetUtilisation());
    json["temperature"] = ToValue(TryGetTemperature());
    boost::json::object memory;
    memory["total"] = ToValue(TryGetTotalMemory());
    memory["used"] = ToValue(TryGetUsedMemory());
    memory["available"] = ToValue(TryGetAvailableMemory());
    json["memory"] = std::move(memory);
    return json;
}

} // namespace qor::system::resource

// DeviceInfo: the description of one graphics processor.
#pragma once

#include <qor/system/Export.h>

#include <boost/json/object.hpp>

#include <string>

namespace qor::system::hardware::gpu {

class QOR_SYSTEM_API DeviceInfo {
public:
    // The bus-and-address form; the path stays empty.
    DeviceInfo(std::string vendor, std::string product, unsigned int busId, unsigned int addressId) noexcept
        : vendor_(std::move(vendor)), product_(std::move(product)), busId_(busId), addressId_(addressId)
    {
    }
    // The path form; the bus and address ids keep their default 0.
    DeviceInfo(std::string vendor, std::string product, std::string path) noexcept
        : vendor_(std::move(vendor)), product_(std::move(product)), path_(std::move(path))
    {
    }

    std::string const& GetVendor() const noexcept { return vendor_; }
    std::string const& GetProduct() const noexcept { return product_; }
    unsigned int GetBusId() const noexcept { return busId_; }
    unsigned int GetAddressId() const noexcept { return addressId_; }
    // The device's sysfs directory (empty when unknown).
    std::string const& GetPath() const noexcept { return path_; }

    // {"address_id", "bus_id", "product", "vendor"}; the path is not reported.
    boost::json::object ToJson() const;

    // The defaulted equality compares all five fields, the path included, so two devices whose
    // ToJson objects match can still be unequal.
    friend bool operator==(DeviceInfo const&, DeviceInfo const&) = default;

private:
    std::string vendor_;
    std::string product_;
    // Stays 0 when the device was built from a path.
    unsigned int busId_ = 0;
    unsigned int addressId_ = 0;
    std::string path_;
};

} // namespace qor::system::hardware::gpu

// Device: a processor's vendor and product names.
#pragma once

#include <qor/system/Export.h>

#include <boost/json/object.hpp>

#include <string>

namespace qor::system::resource::cpu {

class QOR_SYSTEM_API Device {
public:
    Device(std::string vendor, std::string product) noexcept
        : vendor_(std::move(vendor)), product_(std::move(product))
    {
    }

    std::string const& GetVendor() const noexcept { return vendor_; }
    std::string const& GetProduct() const noexcept { return product_; }
    // The setters take the value by value and move it, so a caller passing an rvalue avoids a
    // copy.
    void SetVendor(std::string vendor) noexcept { vendor_ = std::move(vendor); }
    void SetProduct(std::string product) noexcept { product_ = std::move(product); }

    // {"vendor": …, "product": …}
    boost::json::object ToJson() const;

    // Two devices are equal only when both vendor and product match exactly.
    friend bool operator==(Device const&, Device const&) = default;

private:
    std::string vendor_;
    std::string product_;
};

} // namespace qor::system::resource::cpu

/*
 * Serialises a GPU description into a JSON object with its address, bus, product and vendor
 * fields.
 */
#include "qor/system/hardware/gpu/DeviceInfo.h"

namespace qor::system::hardware::gpu {

boost::json::object DeviceInfo::ToJson() const
{
    return {{"address_id", addressId_}, {"bus_id", busId_}, {"product", product_}, {"vendor", vendor_}};
}

} // namespace qor::system::hardware::gpu

/*
 * Serialises a CPU device's vendor and product names as a JSON object.
 */
#include "qor/system/resource/cpu/Device.h"

namespace qor::system::resource::cpu {

boost::json::object Device::ToJson() const
{
    return {{"vendor", vendor_}, {"product", product_}};
}

} // namespace qor::system::resource::cpu

// Removal of the {"value0": ...} wrapper that cereal's JSON output archive
// puts around a single value. The inner value is not parsed.
#pragma once

#include <qor/serialize/Export.h>

#include <boost/utility/string_view.hpp>

#include <string>

namespace cereal::utils {

// Replaces `text` by the inner value when it has the wrapper form; otherwise
// (also when the wrapper holds no value) leaves it unchanged.
QOR_SERIALIZE_API void StripJsonPrefix(std::string& text);
// The inner value as a view into `text`, or `text` itself.
QOR_SERIALIZE_API boost::string_view StripJsonPrefix(boost::string_view text);

} // namespace cereal::utils

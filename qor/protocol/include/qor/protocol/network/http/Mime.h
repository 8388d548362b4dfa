// Media types of file extensions, from a fixed read-only table.
#pragma once

#include <qor/protocol/Export.h>

#include <string>

namespace qor::protocol::network::http::mime {

// "png" or ".png" gives "image/png"; an unknown extension (the lookup is
// case-sensitive) gives "application/octet-stream". The text lives as long as
// the library.
QOR_PROTOCOL_API std::string const& FromExtension(std::string const& extension);

} // namespace qor::protocol::network::http::mime

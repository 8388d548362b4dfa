// Parse: the conversion of a text into a scalar, used when a scalar is
// assigned from a String value. Integers and floating-point numbers are read
// from the beginning of the text as the C library reads them; the rest of
// the text is ignored. Failures are std::invalid_argument or
// std::out_of_range with fixed texts.
#pragma once

#include <qor/object/Export.h>

#include <string>

namespace qor::object {

template <typename T>
T Parse(std::string const& text);

template <> QOR_OBJECT_API bool Parse<bool>(std::string const& text);
template <> QOR_OBJECT_API signed char Parse<signed char>(std::string const& text);
template <> QOR_OBJECT_API short Parse<short>(std::string const& text);
template <> QOR_OBJECT_API int Parse<int>(std::string const& text);
template <> QOR_OBJECT_API long Parse<long>(std::string const& text);
template <> QOR_OBJECT_API unsigned char Parse<unsigned char>(std::string const& text);
template <> QOR_OBJECT_API unsigned short Parse<unsigned short>(std::string const& text);
template <> QOR_OBJECT_API unsigned int Parse<unsigned int>(std::string const& text);
template <> QOR_OBJECT_API unsigned long Parse<unsigned long>(std::string const& text);
template <> QOR_OBJECT_API float Parse<float>(std::string const& text);
template <> QOR_OBJECT_API double Parse<double>(std::string const& text);

} // namespace qor::object

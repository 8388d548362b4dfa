#include "qor/system/Utf8.h"

#include <codecvt>
#include <locale>

// The standard conversion facet is deprecated but still the one with the
// exact UTF-8/UTF-16 behaviour (and error texts) callers rely on.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qor::system {

namespace {

using Converter = std::wstring_convert<std::codecvt_utf8_utf16<wchar_t, 0x10ffff>, wchar_t>;

} // namespace

std::wstring Utf8ToWide(std::string const& text)
{
    return Converter().from_bytes(text);
}

std::string WideToUtf8(std::wstring const& text)
{
    return Converter().to_bytes(text);
}

} // namespace qor::system

// Loading an object graph from JSON, XML or portable binary text; the first
// byte picks the form. Whatever loads must save again.
#include <qor/serialize/JsonArchive.h>

#include <cereal/archives/portable_binary.hpp>
#include <cereal/archives/xml.hpp>

#include <qor/object/Objects.h>
#include <qor/serialize/XmlNesting.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

template <typename In, typename Out>
void LoadAndSave(std::string const& text)
{
    std::shared_ptr<qor::object::Object> object;
    {
        std::istringstream in(text);
        In archive(in);
        qor::object::Load(archive, object);
    }
    std::ostringstream out;
    Out archive(out);
    qor::object::Save(archive, object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::string const text(reinterpret_cast<char const*>(data) + 1, size - 1);
    try {
        switch (data[0] % 3) {
        case 0:
            LoadAndSave<cereal::JSONInputArchive, cereal::JSONOutputArchive>(text);
            break;
        case 1:
            qor::serialize::CheckXmlNesting(text);
            LoadAndSave<cereal::XMLInputArchive, cereal::XMLOutputArchive>(text);
            break;
        default:
            LoadAndSave<cereal::PortableBinaryInputArchive, cereal::PortableBinaryOutputArchive>(text);
            break;
        }
    } catch (std::runtime_error const&) {
        // cereal's and the object model's errors, the parse errors included.
    } catch (std::out_of_range const&) {
    } catch (std::invalid_argument const&) {
    }
    return 0;
}

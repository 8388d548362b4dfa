// What a REST request brings in: the body text through the field checks,
// the audit's blanking and every record reader, and the URL through the
// percent-decoder and the path splitter.
#include <halvoran/application/core/RestfulJsonFields.h>
#include <halvoran/application/core/URL.h>
#include <halvoran/application/core/audit/RestfulAudit.h>
#include <halvoran/application/core/restful/Network.h>
#include <halvoran/application/core/restful/Records.h>
#include <halvoran/application/core/restful/System.h>
#include <halvoran/application/core/restful/Time.h>
#include <halvoran/web/Helpers.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace Halvoran::Application::Core;

class Request : public IWebRequest {
public:
    explicit Request(std::string body) { message_.body() = std::move(body); }
    boost::beast::http::request<boost::beast::http::string_body>& HttpRequest() override { return message_; }
    std::string Url() override { return "/fuzz"; }
    Halvoran::Web::HttpMethod Method() override { return Halvoran::Web::HttpMethod::POST; }
    std::ostream& OutputStream() override { return out_; }
    std::string UniqueId() override { return "fuzz"; }

private:
    boost::beast::http::request<boost::beast::http::string_body> message_;
    std::ostringstream out_;
};

template <typename Record>
void Read(nlohmann::json const& json)
{
    try {
        Record record{};
        json.get_to(record);
        // What was read is written again without failing.
        nlohmann::json(record).dump();
    } catch (nlohmann::json::exception const&) {
    } catch (std::runtime_error const&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const text(reinterpret_cast<char const*>(data), size);

    try {
        RestfulUtilities::ValidateJsonFields({"id", "name"}, {}, text);
        RestfulUtilities::ValidateJsonFields({}, {"a", "b"}, text);
    } catch (nlohmann::json::exception const&) {
    }

    Request request(text);
    Audit::Restful::AuditRequest({}, request, {"password", "id"});

    try {
        auto const json = nlohmann::json::parse(text);
        Read<Halvoran::UserManagement::QzUser>(json);
        Read<Restful::System>(json);
        Read<Restful::Time>(json);
        Read<Restful::Network>(json);
        Read<Restful::Message>(json);
        Read<Restful::PartialReset>(json);
        Read<Restful::HashingAlgorithm>(json);
        Read<Restful::Logs>(json);
        Read<Restful::Users>(json);
    } catch (nlohmann::json::exception const&) {
    }

    if (auto const decoded = URL::URLDecode(text)) {
        if (decoded->size() > text.size() || decoded->find('\0') != std::string::npos)
            __builtin_trap();
    }
    if (Halvoran::Web::Helpers::GetUrlParts(text).empty())
        __builtin_trap();
    return 0;
}

// What a REST request brings in: the body text through the field checks,
// the audit's blanking and every record reader; the URL through the
// percent-decoder, the path splitter and the mapping onto files below a root
// that holds symbolic links; an address text through its validity check;
// and header texts a caller passes on through the response writer, whose
// output Beast's strict parser must read back.
#include <halvoran/application/core/HttpResponseWriter.h>
#include <halvoran/application/core/NetworkAddress.h>
#include <halvoran/application/core/RestfulJsonFields.h>
#include <halvoran/application/core/URL.h>
#include <halvoran/application/core/audit/RestfulAudit.h>
#include <halvoran/application/core/restful/Network.h>
#include <halvoran/application/core/restful/Records.h>
#include <halvoran/application/core/restful/System.h>
#include <halvoran/application/core/restful/Time.h>
#include <halvoran/web/Helpers.h>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/filesystem/operations.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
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

// A root below a temporary folder: "in" links to a folder inside, "out" to
// one outside, "dang" to a missing file outside, "self" to itself.
class Root {
public:
    Root()
    {
        char folder[] = "/tmp/rest-fuzz-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            std::abort();
        top_ = boost::filesystem::canonical(folder);
        root_ = top_ / "root";
        boost::filesystem::create_directories(root_ / "sub");
        boost::filesystem::create_directories(top_ / "outside");
        boost::filesystem::create_directory_symlink(root_ / "sub", root_ / "in");
        boost::filesystem::create_directory_symlink(top_ / "outside", root_ / "out");
        boost::filesystem::create_symlink(top_ / "outside" / "missing", root_ / "dang");
        boost::filesystem::create_symlink("self", root_ / "self");
    }
    ~Root()
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(top_, ignored);
    }
    boost::filesystem::path const& Path() const { return root_; }

private:
    boost::filesystem::path top_;
    boost::filesystem::path root_;
};

// A resolved path lies below the root and holds no link that could lead
// elsewhere, whether or not the link's target exists.
void CheckResolved(std::string const& url)
{
    static Root const root;
    auto const resolved = Halvoran::Application::Core::URL::ResolvePath(root.Path(), url);
    if (!resolved)
        return;
    auto const& base = root.Path();
    if (std::mismatch(base.begin(), base.end(), resolved->begin(), resolved->end()).first != base.end())
        __builtin_trap();
    boost::filesystem::path prefix;
    for (auto const& element : *resolved) {
        prefix /= element;
        boost::system::error_code error;
        if (boost::filesystem::symlink_status(prefix, error).type() == boost::filesystem::symlink_file)
            __builtin_trap();
    }
}

// What the writer writes, a strict client reads, with the body whole.
void CheckReadable(std::string const& response)
{
    boost::beast::http::response_parser<boost::beast::http::string_body> parser;
    parser.header_limit(std::numeric_limits<std::uint32_t>::max());
    parser.eager(true);
    boost::beast::error_code error;
    std::size_t used = 0;
    try {
        used = parser.put(boost::asio::buffer(response), error);
    } catch (std::length_error const&) {
        // Beast holds no field of 64 KiB or more; the writer has no such limit.
        return;
    }
    if (error || used != response.size() || !parser.is_done() || parser.get().body() != "abc")
        __builtin_trap();
}

// The text up to the first ":" as a header name, the rest as its value; the
// whole text as a content type.
void CheckWritten(std::string const& text)
{
    auto const colon = text.find(':');
    // Beast also reads the token lists of these two, which the writer leaves
    // to its caller.
    auto const name = text.substr(0, colon);
    if (colon != std::string::npos && !iequal_to()(name, "Connection") && !iequal_to()(name, "Proxy-Connection")) {
        HeaderMap const headers{{name, text.substr(colon + 1)}};
        std::ostringstream out;
        try {
            HttpResponseWriter(out, headers, std::string_view("abc"), 200, "text/plain");
        } catch (std::invalid_argument const&) {
            if (!out.str().empty())
                __builtin_trap();
        }
        if (!out.str().empty())
            CheckReadable(out.str());
    }
    std::ostringstream out;
    try {
        HttpResponseWriter(out, std::string("abc"), 200, text);
    } catch (std::invalid_argument const&) {
        if (!out.str().empty())
            __builtin_trap();
        return;
    }
    CheckReadable(out.str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const text(reinterpret_cast<char const*>(data), size);

    try {
        RestfulUtilities::ValidateJsonFields({"id", "name"}, {}, text);
        RestfulUtilities::ValidateJsonFields({}, {"a", "b"}, text);
    } catch (nlohmann::json::exception const&) {
    } catch (std::runtime_error const&) {
        // Nested too deep to check.
    }

    Request request(text);
    try {
        Audit::Restful::AuditRequest({}, request, {"password", "id"});
    } catch (std::runtime_error const&) {
        // Nested too deep to blank.
    }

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
    CheckResolved(text);

    // inet_pton stops at a NUL; validity must not.
    if (NetworkAddress(text, 80).IsValid() && text.find('\0') != std::string::npos)
        __builtin_trap();

    CheckWritten(text);
    return 0;
}

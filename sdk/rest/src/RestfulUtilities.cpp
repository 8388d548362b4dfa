#include "halvoran/application/core/RestfulUtilities.h"

#include <halvoran/application/core/QzPlatform.h>
#include <halvoran/application/core/audit/RestfulAudit.h>
#include <halvoran/application/core/restful/Records.h>

#include <boost/filesystem/operations.hpp>
#include <nlohmann/json.hpp>

#include <fstream>

namespace Halvoran::Application::Core::RestfulUtilities {

namespace {

using Audit::Restful::AuditResponse;

constexpr std::size_t chunkSize = 4096;

struct ReadAhead {
    std::vector<char> storage = std::vector<char>(std::size_t{64} << 10);
};

// A file stream with a read-ahead buffer of its own: chunks are copied out
// of it, and the file is read in far fewer, larger reads. The buffer is a
// base so that it outlives the stream.
class FileSource : private ReadAhead, public std::ifstream {
public:
    explicit FileSource(boost::filesystem::path const& path)
    {
        rdbuf()->pubsetbuf(storage.data(), static_cast<std::streamsize>(storage.size()));
        open(path.string(), std::ios::in | std::ios::binary);
    }
};

void EmptyResponse(IWebRequest& request, int code)
{
    AuditResponse(request, code, {});
    HttpResponseWriter(request.OutputStream(), code);
}

void JsonResponse(IWebRequest& request, std::string const& json, int code)
{
    AuditResponse(request, code, json);
    HttpResponseWriter(request.OutputStream(), json, code, "application/json");
}

// A message that is no valid UTF-8 throws here, before the audit.
void MessageResponse(IWebRequest& request, std::string const& message, int code)
{
    JsonResponse(request, nlohmann::json(Restful::Message{message}).dump(), code);
}

std::string MediaTypeOf(WEB_DATA kind)
{
    switch (kind) {
    case WEB_DATA::Text: return "text/plain";
    case WEB_DATA::Json: return "application/json";
    case WEB_DATA::Xml: return "application/xml";
    case WEB_DATA::Soap: return "application/soap+xml; charset=utf-8";
    }
    throw std::invalid_argument("Unknown body kind");
}

} // namespace

void OKResponse(IWebRequest& request)
{
    EmptyResponse(request, 200);
}

void AcceptedResponse(IWebRequest& request)
{
    EmptyResponse(request, 202);
}

void NoContentResponse(IWebRequest& request)
{
    EmptyResponse(request, 204);
}

void BadRequestResponse(IWebRequest& request)
{
    EmptyResponse(request, 400);
}

void NotFoundResponse(IWebRequest& request)
{
    EmptyResponse(request, 404);
}

void InternalServerErrorResponse(IWebRequest& request)
{
    EmptyResponse(request, 500);
}

void OKResponse(IWebRequest& request, std::string const& message)
{
    MessageResponse(request, message, 200);
}

void BadRequestResponse(IWebRequest& request, std::string const& message)
{
    MessageResponse(request, message, 400);
}

void ForbiddenResponse(IWebRequest& request, std::string const& message)
{
    MessageResponse(request, message, 403);
}

void NotFoundResponse(IWebRequest& request, std::string const& message)
{
    MessageResponse(request, message, 404);
}

void InternalServerErrorResponse(IWebRequest& request, std::string const& message)
{
    MessageResponse(request, message, 500);
}

void FactoryResetServerError(IWebRequest& request)
{
    InternalServerErrorResponse(request, "System has been factory reset. Please wait until reboot");
}

void OKResponseJSON(IWebRequest& request, std::string const& json)
{
    JsonResponse(request, json, 200);
}

void MultiStatusResponseJSON(IWebRequest& request, std::string const& json)
{
    JsonResponse(request, json, 207);
}

void BadRequestResponseJSON(IWebRequest& request, std::string const& json)
{
    JsonResponse(request, json, 400);
}

void InternalServerErrorResponseJSON(IWebRequest& request, std::string const& json)
{
    JsonResponse(request, json, 500);
}

void OKResponse(IWebRequest& request, std::string const& body, WEB_DATA kind)
{
    auto const mediaType = MediaTypeOf(kind);
    AuditResponse(request, 200, body);
    HttpResponseWriter(request.OutputStream(), body, 200, mediaType);
}

void ServiceUnavailableResponse(IWebRequest& request, std::string const& message, unsigned int retryAfter)
{
    AuditResponse(request, 503, message);
    HeaderMap headers{{"Retry-After", std::to_string(retryAfter)}};
    HttpResponseWriter(request.OutputStream(), headers, message, 503);
}

void RedirectResponse(IWebRequest& request, std::string location, Web::HttpMethod method)
{
    int const code = method == Web::HttpMethod::GET ? 302 : 308;
    HeaderMap headers{{"Location", std::move(location)}};
    // Only a response that will be written is audited.
    CheckHeaders(headers);
    AuditResponse(request, code, {});
    HttpResponseWriter(request.OutputStream(), headers, std::string(), code);
}

void UserNotAuthenticated(IWebRequest& request, std::pair<std::string, std::string> const& header)
{
    HeaderMap headers{header};
    CheckHeaders(headers);
    AuditResponse(request, 401, {});
    HttpResponseWriter(request.OutputStream(), headers, std::string(), 401);
}

void OKResponseData(IWebRequest& request, std::string_view const& body, HeaderMap const& headers,
                    std::string const& contentType)
{
    HttpResponseWriter(request.OutputStream(), headers, body, 200, contentType);
}

void OKResponseFileHeader(IWebRequest& request, std::uint64_t contentLength, std::string const& extension)
{
    AuditResponse(request, 200, extension);
    HttpResponseWriter(request.OutputStream(), contentLength, extension);
}

std::string GetRestfulVersion()
{
    return "3";
}

std::shared_ptr<ILog> Log()
{
    return QzPlatform::Instance().Log();
}

void SendFile(std::shared_ptr<IWebTransport> transport, std::shared_ptr<IWebRequest> request,
              boost::filesystem::path const& path, std::shared_ptr<IWebChunkCompletionHandler> completion)
{
    // The type comes first: opening a FIFO waits for a writer, and a
    // directory opens like a file on Linux but has no bytes to send.
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(path, error))
        throw std::invalid_argument("could not read file: " + request->Url());
    auto source = std::make_shared<FileSource>(path);
    if (!*source)
        throw std::invalid_argument("could not read file: " + request->Url());
    source->seekg(0, std::ios::end);
    auto const size = static_cast<std::uint64_t>(static_cast<std::streamoff>(source->tellg()));
    source->seekg(0, std::ios::beg);

    OKResponseFileHeader(*request, size, path.extension().string());
    auto buffer = std::make_shared<std::vector<char>>(chunkSize);
    SendResource(std::move(transport), std::move(request), std::move(source), std::move(buffer),
                 std::move(completion));
}

void SendResource(std::shared_ptr<IWebTransport> transport, std::shared_ptr<IWebRequest> request,
                  std::shared_ptr<std::istream> source, std::shared_ptr<std::vector<char>> buffer,
                  std::shared_ptr<IWebChunkCompletionHandler> completion)
{
    source->read(buffer->data(), static_cast<std::streamsize>(buffer->size()));
    auto const count = source->gcount();
    if (count <= 0)
        return;
    request->OutputStream().write(buffer->data(), count);
    transport->SendChunk(std::move(request), std::move(source), std::move(buffer), std::move(completion));
}

} // namespace Halvoran::Application::Core::RestfulUtilities

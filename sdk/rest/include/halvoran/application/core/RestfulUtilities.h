// What a REST handler calls to answer a request: one function per kind of
// answer, each of which (all but OKResponseData) first audits the response
// (Audit::Restful::AuditResponse) and then writes it with HttpResponseWriter
// onto the request's OutputStream(). A sink that throws stops the response
// before anything is written. Files go out in chunks of 4096 bytes through
// the server's transport. No state, no threads and no locks of its own; the
// server must not let two calls write to one request's stream at once.
#pragma once

#include <halvoran/application/core/HttpResponseWriter.h>
#include <halvoran/application/core/ILog.h>
#include <halvoran/application/core/IWebTransport.h>
#include <halvoran/application/core/RestfulJsonFields.h>
#include <halvoran/web/HttpRoute.h>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace Halvoran::Application::Core {

// The kind of body of OKResponse(request, body, kind).
enum class WEB_DATA : std::int32_t {
    Text = 0, // "text/plain"
    Json = 1, // "application/json"
    Xml = 2,  // "application/xml"
    Soap = 3, // "application/soap+xml; charset=utf-8"
};

namespace RestfulUtilities {

// Without a body: only "Content-Length: 0"; audited with an empty body.
void OKResponse(IWebRequest& request);
void AcceptedResponse(IWebRequest& request);
void NoContentResponse(IWebRequest& request);
void BadRequestResponse(IWebRequest& request);
void NotFoundResponse(IWebRequest& request);
void InternalServerErrorResponse(IWebRequest& request);

// The body {"message": message} as "application/json".
void OKResponse(IWebRequest& request, std::string const& message);
void BadRequestResponse(IWebRequest& request, std::string const& message);
void ForbiddenResponse(IWebRequest& request, std::string const& message);
void NotFoundResponse(IWebRequest& request, std::string const& message);
void InternalServerErrorResponse(IWebRequest& request, std::string const& message);
// 500 with "System has been factory reset. Please wait until reboot".
void FactoryResetServerError(IWebRequest& request);

// A ready JSON text, sent and audited unchanged.
void OKResponseJSON(IWebRequest& request, std::string const& json);
void MultiStatusResponseJSON(IWebRequest& request, std::string const& json);
void BadRequestResponseJSON(IWebRequest& request, std::string const& json);
void InternalServerErrorResponseJSON(IWebRequest& request, std::string const& json);

void OKResponse(IWebRequest& request, std::string const& body, WEB_DATA kind);
// 503 with "Retry-After" and the message as "text/plain".
void ServiceUnavailableResponse(IWebRequest& request, std::string const& message, unsigned int retryAfter);
// 302 for GET, 308 for every other method, with "Location". A location the
// writer refuses (see CheckHeaders) throws before the audit.
void RedirectResponse(IWebRequest& request, std::string location, Web::HttpMethod method);
// 401 with the caller's challenge header; a header the writer refuses throws
// before the audit.
void UserNotAuthenticated(IWebRequest& request, std::pair<std::string, std::string> const& header);
// 200 with the caller's headers plus the content headers; not audited.
void OKResponseData(IWebRequest& request, std::string_view const& body, HeaderMap const& headers,
                    std::string const& contentType);
// The head of a file: 200, the media type of extension, contentLength;
// audited with the extension as body.
void OKResponseFileHeader(IWebRequest& request, std::uint64_t contentLength, std::string const& extension);

// "3"
std::string GetRestfulVersion();
// The platform's log service.
std::shared_ptr<ILog> Log();

// Sends the header of the regular file at path and its first chunk; the
// transport continues. std::invalid_argument "could not read file: " and the
// request's URL when it cannot be opened or is no regular file (opened
// without waiting, so a FIFO is refused too), before anything is audited or
// written. The body is the file's first Content-Length bytes, the size it had
// when opened: a file that grows meanwhile is cut there, and one that ends
// before makes SendResource throw std::runtime_error "file ended before its
// announced length: " and the URL (a read error throws std::system_error).
// A path made from a URL must come from URL::ResolvePath, which keeps it
// below its root.
void SendFile(std::shared_ptr<IWebTransport> transport, std::shared_ptr<IWebRequest> request,
              boost::filesystem::path const& path, std::shared_ptr<IWebChunkCompletionHandler> completion);
// Sends the next chunk of source (up to the buffer's size) and hands the four
// objects to the transport's SendChunk; sends nothing and returns when source
// yields no bytes. An exception of source passes to the caller.
void SendResource(std::shared_ptr<IWebTransport> transport, std::shared_ptr<IWebRequest> request,
                  std::shared_ptr<std::istream> source, std::shared_ptr<std::vector<char>> buffer,
                  std::shared_ptr<IWebChunkCompletionHandler> completion);

} // namespace RestfulUtilities

} // namespace Halvoran::Application::Core

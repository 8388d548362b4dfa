/*
 * Writes the REST handlers' HTTP responses and streams files to the client. Each status helper
 * records an audit event through AuditResponse before the writer puts the response on the
 * request's output stream, so a writer that throws still leaves the event recorded. SendFile opens
 * a FileSource and writes a header with the file's length. It then hands the stream and a
 * 4096-byte buffer to SendResource, which writes one chunk per call and passes ownership on to the
 * transport's SendChunk.
 */
#include "halvoran/application/core/RestfulUtilities.h"

#include <halvoran/application/core/FileUtilities.h>
#include <halvoran/application/core/QzPlatform.h>
#include <halvoran/application/core/audit/RestfulAudit.h>
#include <halvoran/application/core/restful/Records.h>

#include <boost/filesystem/path.hpp>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <istream>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <system_error>

namespace Halvoran::Application::Core::RestfulUtilities {

namespace {

using Audit::Restful::AuditResponse;

// Bytes per chunk that SendResource sends. FileBuffer refills its own 64 KiB store, so sixteen
// chunks come out of one file read.
constexpr std::size_t chunkSize = 4096;

// The bytes of one regular file up to the length its header announced, read
// through the descriptor whose type was checked, 64 KiB at a time (chunks are
// copied out of the read-ahead). A file that grows is cut at that length; one
// that ends before it throws, as the response can no longer be completed.
class FileBuffer : public std::streambuf {
public:
    explicit FileBuffer(std::string url) : url_(std::move(url)) {}
    FileBuffer(FileBuffer const&) = delete;
    FileBuffer& operator=(FileBuffer const&) = delete;

    // False when it is no regular file that opens (see RegularFile).
    bool Open(boost::filesystem::path const& path)
    {
        file_.emplace(path);
        length_ = remaining_ = file_->Size();
        return file_->Descriptor() >= 0;
    }

    std::uint64_t Length() const { return length_; }

protected:
    int_type underflow() override
    {
        if (remaining_ == 0)
            return traits_type::eof();
        // Asks for no more than the announced remainder. Example: a 70000-byte file reads 65536
        // bytes, then 4464; remaining_ is then zero, and the next call returns eof even if the
        // file has grown.
        auto const wanted = static_cast<std::size_t>(std::min<std::uint64_t>(storage_.size(), remaining_));
        ssize_t count = 0;
        do {
            count = ::read(file_->Descriptor(), storage_.data(), wanted);
        } while (count < 0 && errno == EINTR);
        if (count < 0)
            throw std::system_error(errno, std::generic_category(), "could not read file: " + url_);
        if (count == 0)
            throw std::runtime_error("file ended before its announced length: " + url_);
        remaining_ -= static_cast<std::uint64_t>(count);
        // The get area covers only the bytes actually read, which may be fewer than wanted;
        // remaining_ then drives another read.
        setg(storage_.data(), storage_.data(), storage_.data() + count);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string url_;
    std::optional<RegularFile> file_;
    std::uint64_t length_ = 0;
    std::uint64_t remaining_ = 0;
    std::vector<char> storage_ = std::vector<char>(std::size_t{64} << 10);
};

// A regular file opened for sending, std::invalid_argument "could not read
// file: " and the URL otherwise. Its read failures throw out of read(): a
// plain stream would turn them into an end that SendResource cannot tell
// from the real one.
class FileSource : public std::istream {
public:
    // The istream starts without a buffer and gets buffer_ only once Open succeeds, since buffer_
    // is constructed after the base.
    FileSource(boost::filesystem::path const& path, std::string const& url) : std::istream(nullptr), buffer_(url)
    {
        if (!buffer_.Open(path))
            throw std::invalid_argument("could not read file: " + url);
        rdbuf(&buffer_);
        // With badbit in the mask, an exception thrown by underflow is rethrown from read().
        // Reaching the end sets eofbit and failbit, which do not throw.
        exceptions(std::ios::badbit);
    }

    std::uint64_t Length() const { return buffer_.Length(); }

private:
    FileBuffer buffer_;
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
    // Reached only for a value outside the four enumerators. OKResponse computes the type before
    // auditing, so in that case nothing is audited or written.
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
    // Unlike the message helpers, the message goes out as the body exactly as given, not wrapped
    // in a Message JSON object.
    HeaderMap headers{{"Retry-After", std::to_string(retryAfter)}};
    HttpResponseWriter(request.OutputStream(), headers, message, 503);
}

void RedirectResponse(IWebRequest& request, std::string location, Web::HttpMethod method)
{
    // A GET is redirected with 302; other methods get 308, which requires the client to repeat the
    // same method and body.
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
    // No audit event is written for this response.
    HttpResponseWriter(request.OutputStream(), headers, body, 200, contentType);
}

void OKResponseFileHeader(IWebRequest& request, std::uint64_t contentLength, std::string const& extension)
{
    // The audit records the file extension as the body, since the file's bytes follow later in
    // chunks.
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
    // The source is opened first, so a missing or non-regular file throws std::invalid_argument
    // before any header is audited or written.
    auto source = std::make_shared<FileSource>(path, request->Url());
    // The header announces the length that FileBuffer will deliver; it cuts a longer file at that
    // length and throws on a shorter one.
    OKResponseFileHeader(*request, source->Length(), path.extension().string());
    auto buffer = std::make_shared<std::vector<char>>(chunkSize);
    SendResource(std::move(transport), std::move(request), std::move(source), std::move(buffer),
                 std::move(completion));
}

void SendResource(std::shared_ptr<IWebTransport> transport, std::shared_ptr<IWebRequest> request,
                  std::shared_ptr<std::istream> source, std::shared_ptr<std::vector<char>> buffer,
                  std::shared_ptr<IWebChunkCompletionHandler> completion)
{
    source->read(buffer->data(), static_cast<std::streamsize>(buffer->size()));
    // The last chunk may be short. read() sets failbit at the end, yet gcount still reports the
    // bytes read, so they are sent; the next call then reads nothing.
    auto const count = source->gcount();
    // End of data returns without calling the transport. Example: a 70000-byte file goes out as 17
    // chunks of 4096 bytes and one of 368, and the nineteenth call stops here.
    if (count <= 0)
        return;
    request->OutputStream().write(buffer->data(), count);
    // Ownership of all four shared pointers moves to SendChunk; this call keeps none of them.
    transport->SendChunk(std::move(request), std::move(source), std::move(buffer), std::move(completion));
}

} // namespace Halvoran::Application::Core::RestfulUtilities

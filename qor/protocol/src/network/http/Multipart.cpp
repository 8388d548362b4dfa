/*
 * Builds a multipart/form-data body part by part, each opened by "--" and the boundary and closed
 * by CRLF. Overloads without a field name use the one given at construction, and those without a
 * content type take it from the file name's extension through mime::FromExtension. Complete
 * appends the closing delimiter; appending throws afterwards and ToString throws before it.
 */
#include "qor/protocol/network/http/Multipart.h"

#include "qor/protocol/network/http/Mime.h"

#include <stdexcept>

namespace qor::protocol::network::http {

namespace {

// The extension of a file name, dot included: from the last '.' of the text
// after the last '/', empty for "." and ".." or without a dot.
std::string Extension(std::string const& fileName)
{
    auto const slash = fileName.rfind('/');
    // "dir/archive.tar.gz" gives ".gz"; "dir/" leaves an empty name and so no extension.
    auto const name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    if (name == "." || name == "..")
        return {};
    auto const dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

} // namespace

Multipart::Multipart(std::string name, std::string boundary) : name_(std::move(name)), boundary_(std::move(boundary))
{
}

void Multipart::CheckOpen() const
{
    if (completed_)
        throw std::runtime_error("Trying to add data after calling end!");
}

void Multipart::AppendNamedData(std::string const& contentType, std::string const& name, std::string const& data)
{
    CheckOpen();
    // Built apart so that a failure leaves the body as it was.
    std::string part = "--" + boundary_ + "\r\n";
    part += "Content-Type: " + contentType + "\r\n";
    part += "Content-Disposition: form-data; name=\"" + name + "\"\r\n";
    part += "\r\n";
    part += data;
    part += "\r\n";
    body_ += part;
}

void Multipart::AppendData(std::string const& contentType, std::string const& data)
{
    AppendNamedData(contentType, name_, data);
}

void Multipart::AppendNamedData(std::string const& fileName, std::string const& contentType, std::string const& name,
                                std::vector<std::uint8_t> const& data)
{
    CheckOpen();
    std::string part = "--" + boundary_ + "\r\n";
    // The file name goes into both the Content-Type and the Content-Disposition field; the bytes
    // follow unchanged after the empty line.
    part += "Content-Type: " + contentType + "; name=\"" + fileName + "\"\r\n";
    part += "Content-Disposition: form-data; filename=\"" + fileName + "\"; name=\"" + name + "\"\r\n";
    part += "Content-Transfer-Encoding: BINARY\r\n";
    part += "\r\n";
    part.append(data.begin(), data.end());
    part += "\r\n";
    body_ += part;
}

void Multipart::AppendData(std::string const& fileName, std::string const& contentType,
                           std::vector<std::uint8_t> const& data)
{
    AppendNamedData(fileName, contentType, name_, data);
}

void Multipart::AppendNamedData(std::string const& fileName, std::string const& name,
                                std::vector<std::uint8_t> const& data)
{
    AppendNamedData(fileName, mime::FromExtension(Extension(fileName)), name, data);
}

void Multipart::AppendData(std::string const& fileName, std::vector<std::uint8_t> const& data)
{
    AppendNamedData(fileName, name_, data);
}

void Multipart::Complete()
{
    // The closing delimiter is the boundary with "--" on both sides.
    body_ += "--" + boundary_ + "--\r\n";
    completed_ = true;
}

std::string const& Multipart::ToString() const
{
    if (!completed_)
        throw std::runtime_error("End() not called - required to complete the request");
    return body_;
}

std::string Multipart::ContentType() const
{
    // The request's Content-Type must carry this same boundary for the receiver to find the parts.
    return "multipart/form-data; boundary=" + boundary_;
}

} // namespace qor::protocol::network::http

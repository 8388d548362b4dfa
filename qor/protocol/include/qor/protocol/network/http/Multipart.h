// Multipart: builds a multipart/form-data body of text and file parts.
//
// Append parts, call Complete, then take ToString() as the request body and
// ContentType() as its Content-Type value. The boundary is used as given: the
// caller chooses one that no part contains. Nothing is escaped.
//
// A plain value; not synchronised.
#pragma once

#include <qor/protocol/Export.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qor::protocol::network::http {

class QOR_PROTOCOL_API Multipart {
public:
    // `name` is the form field name of the AppendData overloads.
    Multipart(std::string name, std::string boundary);

    // Text parts. After Complete they throw std::runtime_error "Trying to add
    // data after calling end!", as every append does.
    void AppendNamedData(std::string const& contentType, std::string const& name, std::string const& data);
    void AppendData(std::string const& contentType, std::string const& data);

    // File parts, sent as binary.
    void AppendNamedData(std::string const& fileName, std::string const& contentType, std::string const& name,
                         std::vector<std::uint8_t> const& data);
    void AppendData(std::string const& fileName, std::string const& contentType,
                    std::vector<std::uint8_t> const& data);
    // The content type follows the file name's extension ("image/png"),
    // "application/octet-stream" when it is unknown.
    void AppendNamedData(std::string const& fileName, std::string const& name, std::vector<std::uint8_t> const& data);
    void AppendData(std::string const& fileName, std::vector<std::uint8_t> const& data);

    // Appends the closing delimiter (again on a second call).
    void Complete();

    // The body; std::runtime_error "End() not called - required to complete
    // the request" before Complete.
    std::string const& ToString() const;
    // "multipart/form-data; boundary=" and the boundary.
    std::string ContentType() const;

private:
    void CheckOpen() const;

    std::string name_;
    std::string boundary_;
    std::string body_;
    bool completed_ = false;
};

} // namespace qor::protocol::network::http

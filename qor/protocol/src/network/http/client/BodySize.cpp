/*
 * Works out from the request method and the response header how many body bytes the client must
 * read. A body that Content-Length alone does not delimit is refused, as is a Content-Length value
 * that is not plain digits within the limit.
 */
#include "network/http/client/BodySize.h"

#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string>

namespace qor::protocol::network::http::client {

std::uint64_t BodySize(request::Method method, response::Header const& header, std::uint64_t limit)
{
    auto const status = header.GetStatusCode();
    // Statuses below 200 are 1xx, since the header parser accepts only 100 to 999. This test runs
    // before any field lookup, so a 204 that also carries Transfer-Encoding still gives 0.
    if (method == request::Method::Head || status < 200 || status == 204 || status == 304)
        return 0;
    if (auto const coding = header.GetField("Transfer-Encoding"))
        throw std::runtime_error("Transfer-Encoding " + std::string(*coding) + " is not supported");
    auto const field = header.GetField("Content-Length");
    if (!field)
        throw std::runtime_error("The body is not delimited by Content-Length");
    std::uint64_t size = 0;
    auto const* end = field->data() + field->size();
    // "12" gives 12. "12a" stops early, and a value past 64 bits sets result_out_of_range; both
    // throw below.
    auto const [stop, error] = std::from_chars(field->data(), end, size);
    // from_chars alone would take a leading "-" for a sign.
    if (field->empty() || !std::isdigit(static_cast<unsigned char>(field->front())) || error != std::errc()
        || stop != end)
        throw std::runtime_error("Invalid Content-Length: " + std::string(*field));
    // The limit is inclusive: a Content-Length equal to it is accepted.
    if (size > limit)
        throw std::runtime_error("Content-Length " + std::string(*field) + " is above the limit");
    return size;
}

} // namespace qor::protocol::network::http::client

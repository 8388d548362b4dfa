/*
 * Gives HTTP response statuses a std::error_category whose message() turns a numeric status into
 * its reason text, and prints a Status as that text. The code table below becomes a hash map the
 * first time message() is called. ErrorCategory() hands out one constant-initialized instance, so
 * every error_code built from it shares the same category object.
 */
#include "qor/protocol/network/http/response/Status.h"

#include <ostream>
#include <string>
#include <unordered_map>

namespace qor::protocol::network::http::response {

namespace {

class Category final : public std::error_category {
public:
    constexpr Category() noexcept = default;
    ~Category() override = default;

    // The category's identity string, as std::error_category::name() requires.
    char const* name() const noexcept override { return "qor::protocol::network::http::response::ErrorCategory"; }

    std::string message(int value) const override
    {
        // A function-local static, so it is built once, on the first call, and C++ makes that
        // first initialization thread-safe. Keying on the Status enum relies on the standard
        // std::hash for enumerations.
        static std::unordered_map<Status, std::string> const ConditionMap = [] {
            std::unordered_map<Status, std::string> map;
            for (auto const& [code, text] : Texts)
                map.emplace(static_cast<Status>(code), text);
            return map;
        }();
        // The int is cut to 16 bits before lookup, so 65940 (65536 + 404) finds "Not Found". A
        // code missing from the table, such as 418, gets the fallback text.
        auto const found = ConditionMap.find(static_cast<Status>(static_cast<std::uint16_t>(value)));
        if (found == ConditionMap.end())
            return "The status code did not have a corresponding error message";
        return found->second;
    }

private:
    // A plain pair of integer and C string, so the whole table can be a constexpr array.
    struct Text {
        std::uint16_t code;
        char const* text;
    };
    // The spellings are the system's own ("Request Header Fields TooLarge").
    static constexpr Text Texts[] = {
        {0, "The QOR API operation was a success"},
        {100, "Continue"},
        {101, "Switching Protocols"},
        {102, "Processing"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {207, "Multi-Status"},
        {208, "Already Reported"},
        {226, "IM Used"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {306, "Switch Proxy"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Request Entity Too Large"},
        {414, "Request-URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Requested Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {419, "Authentication Timeout"},
        {420, "Method Failure"},
        {422, "Unprocessable Entity"},
        {423, "Locked"},
        {424, "Failed Dependency"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields TooLarge"},
        {440, "Login Timeout"},
        {444, "No Response"},
        {449, "Retry With"},
        {450, "Blocked by Windows Parental Controls"},
        {451, "Unavailable For Legal Reasons"},
        {494, "Request Header Too Large"},
        {495, "Cert Error"},
        {496, "No Cert"},
        {497, "HTTP to HTTPS"},
        {498, "Token Expired/Invalid"},
        {499, "Client Closed Request"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"},
        {507, "Insufficient Storage"},
        {508, "Loop Detected"},
        {509, "Bandwidth Limit Exceeded"},
        {510, "Not Extended"},
        {511, "Network Authentication Required"},
        {520, "Origin Error"},
        {521, "Web Server Is Down"},
        {522, "Connection Timed Out"},
        {523, "Proxy Declined Request"},
        {524, "Timeout Occurred"},
        {598, "Network Read Timeout Error"},
        {599, "Network Connect Timeout Error"},
    };
};

// constinit forces constant initialization through the constexpr constructor. The instance
// therefore exists before any dynamic initializer in another translation unit could call
// ErrorCategory().
constinit Category const ErrorCategoryInstance;

} // namespace

std::error_category const& ErrorCategory() noexcept
{
    // Always the same object, because std::error_category equality compares addresses.
    return ErrorCategoryInstance;
}

std::ostream& operator<<(std::ostream& out, Status status)
{
    // Writes the reason text rather than the number, for example "Not Found" for 404.
    return out << ErrorCategory().message(static_cast<int>(status));
}

} // namespace qor::protocol::network::http::response

// Helpers shared by the message set's tests: hex forms of encodings and an
// outside reader of them (Debian's protoc).
#pragma once

#include <google/protobuf/message.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace wsapi_test {

// "0A 00" -> the two bytes 0x0A 0x00; spaces are ignored.
inline std::string Bytes(std::string const& hex) {
    std::string bytes;
    int high = -1;
    for (char c : hex) {
        if (c == ' ') {
            continue;
        }
        int const nibble = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : c - 'a' + 10;
        if (high < 0) {
            high = nibble;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + nibble));
            high = -1;
        }
    }
    return bytes;
}

// The bytes as upper-case hex pairs joined by spaces, for readable failures.
inline std::string Hex(std::string const& bytes) {
    static char const digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        if (!hex.empty()) {
            hex.push_back(' ');
        }
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}

inline std::string Encode(google::protobuf::Message const& message) {
    std::string bytes;
    bytes.resize(message.ByteSizeLong());
    if (!message.SerializeToArray(bytes.data(), static_cast<int>(bytes.size()))) {
        return "(encoding failed)";
    }
    return bytes;
}

// Runs `protoc --decode=<full name>` over the bytes with the schema file, the
// way a peer holding only WebSocketApi.proto reads them. `dir` is a scratch
// folder. Returns protoc's text form, or "(protoc failed: ...)".
std::string ProtocDecode(std::string const& fullName, std::string const& bytes, std::filesystem::path const& dir);

}  // namespace wsapi_test

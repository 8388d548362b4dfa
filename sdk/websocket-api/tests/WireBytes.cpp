/*
 * Passes an encoding to protoc through scratch files in `dir`. It writes the bytes, builds a shell
 * command that decodes them against the schema, runs it, and returns protoc's output or its error
 * text.
 */
#include "WireBytes.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace wsapi_test {
namespace {

// Single-quotes text for the shell and turns each quote inside it into '\'' so the text stays
// literal; for example it's becomes 'it'\''s'.
std::string Quoted(std::string const& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string ReadAll(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string ProtocDecode(std::string const& fullName, std::string const& bytes, std::filesystem::path const& dir) {
    auto const input = dir / "protoc-in.bin";
    auto const output = dir / "protoc-out.txt";
    auto const errors = dir / "protoc-err.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // protoc reads it.
    std::ofstream(input, std::ios::binary) << bytes;
    std::string const command = Quoted(WSAPI_PROTOC) + " --decode=" + Quoted(fullName) + " -I " +
                                Quoted(WSAPI_PROTO_DIR) + " -I " + Quoted(WSAPI_PROTOBUF_INCLUDE) +
                                " WebSocketApi.proto < " + Quoted(input) + " > " + Quoted(output) + " 2> " +
                                Quoted(errors);
    if (std::system(command.c_str()) != 0) {
        return "(protoc failed: " + ReadAll(errors) + ")";
    }
    return ReadAll(output);
}

}  // namespace wsapi_test

// The calling thread's error text, and the result codes of the exported
// operations.
#pragma once

#include <halvoran/application/core/WebSocketClientExceptions.h>

#include <exception>
#include <stdexcept>
#include <string>

namespace Halvoran::SDK::Detail {

enum Result : int {
    Success = 0,
    Failure = 1,
    NoImplementation = 2,
    ConnectionFailure = 3,
    AuthenticationFailure = 4,
    CheckFailure = 5,
};

std::string& ThreadLocalErrorMessage();
void SetCurrentErrorMessage(const std::string& text);

// Sets prefix + reason and returns code.
inline int Fail(int code, const char* prefix, const char* reason)
{
    SetCurrentErrorMessage(std::string(prefix) + reason);
    return code;
}

// Runs a call that opens a connection and turns its failure into a code
// and text: a refused login 4, a failed connection 3, anything else 1.
template <typename Call>
int CreateCall(const char* prefix, Call&& call)
{
    namespace Core = Halvoran::Application::Core;
    try {
        call();
        return Success;
    } catch (const Core::WebSocketClientAuthenticationException& error) {
        return Fail(AuthenticationFailure, prefix, error.what());
    } catch (const Core::WebSocketClientConnectionException& error) {
        return Fail(ConnectionFailure, prefix, error.what());
    } catch (const std::exception& error) {
        return Fail(Failure, prefix, error.what());
    }
}

// Null texts are refused before anything is opened.
inline std::string Text(const char* text, const char* what)
{
    if (text == nullptr) {
        throw std::invalid_argument(std::string(what) + " is null");
    }
    return text;
}

} // namespace Halvoran::SDK::Detail

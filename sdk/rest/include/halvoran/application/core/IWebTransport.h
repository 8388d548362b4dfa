// The connection that carries responses, and the handler a file transfer
// hands along untouched. The server implements both.
#pragma once

#include <halvoran/application/core/IWebRequest.h>

#include <istream>
#include <memory>
#include <vector>

namespace Halvoran::Application::Core {

class IWebChunkCompletionHandler {
public:
    virtual ~IWebChunkCompletionHandler() = default;
};

class IWebTransport {
public:
    virtual ~IWebTransport() = default;

    // Called after each chunk of a file was written to the request's output
    // stream. The transport delivers it and continues the transfer by
    // calling RestfulUtilities::SendResource with the same four objects,
    // until a call sends nothing. A call that throws leaves the response
    // short of its Content-Length: the connection must then be closed.
    virtual void SendChunk(std::shared_ptr<IWebRequest> request, std::shared_ptr<std::istream> source,
                           std::shared_ptr<std::vector<char>> buffer,
                           std::shared_ptr<IWebChunkCompletionHandler> completion) = 0;
};

} // namespace Halvoran::Application::Core

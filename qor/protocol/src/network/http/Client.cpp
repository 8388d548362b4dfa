/*
 * Sends HTTP requests to one host and port through a new client::Session per request, and answers
 * a 401 once with credentials. Client is a movable handle to a shared Impl; each pending session's
 * callback holds the Impl, so it lives until its exchanges finish. Impl keeps weak references to
 * its sessions, drops each one when its answer arrives and closes those still alive when it is
 * destroyed. The retry builds an Authorization from the WWW-Authenticate challenge and is flagged
 * as retried, so a second 401 reaches the caller.
 */
#include "qor/protocol/network/http/Client.h"

#include "network/Record.h"
#include "network/http/client/Session.h"
#include "qor/protocol/network/http/Authentication.h"

#include <qor/logging/Logger.h>
#include <qor/type/Strings.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace qor::protocol::network::http {

namespace {

qor::logging::Logger const logger{"qor.protocol.network.http.client"};

std::string MethodName(Request const& request)
{
    return qor::type::ToString(request.GetMethod());
}

} // namespace

class Client::Impl : public std::enable_shared_from_this<Client::Impl> {
public:
    Impl(std::string host, unsigned short port, boost::asio::io_context& context, std::chrono::seconds timeout,
         ssl::FlagSet flags, ssl::Method method)
        : host_(std::move(host))
        , port_(port)
        , timeout_(timeout)
        , flags_(flags)
        , method_(method)
        , context_(&context)
    {
    }

    ~Impl()
    {
        // The references are weak, so only sessions still owned elsewhere are closed.
        for (auto const& weak : sessions_)
            if (auto session = weak.lock())
                session->Close();
    }

    void SetAuthentication(std::string user, std::string password)
    {
        // An empty user turns off the 401 retry in HandleResponse.
        user_ = std::move(user);
        password_ = std::move(password);
    }

    // One exchange: the retry of a 401 goes back to the same callback with
    // the authenticated copy of the same request.
    void Send(Request const& request, Callback callback, bool retried)
    {
        auto session = std::make_shared<client::Session>(host_, port_, *context_, timeout_, flags_, method_);
        // The callback captures the weak reference rather than the session, so the session does
        // not keep itself alive through its own callback.
        std::weak_ptr<client::Session> weak = session;
        session->Send(request,
                      [self = shared_from_this(), request, callback = std::move(callback), retried,
                       weak](std::string const& error, std::shared_ptr<Response> response) mutable {
                          self->HandleResponse(error, std::move(response), request, std::move(callback), retried,
                                               weak);
                      });
        sessions_.push_back(std::move(weak));
    }

private:
    void HandleResponse(std::string const& error, std::shared_ptr<Response> response, Request const& request,
                        Callback callback, bool retried, std::weak_ptr<client::Session> const& session)
    {
        Forget(session);
        // The error is tested first so that response is not read when the exchange failed. The
        // answer goes to the caller as it is on an error, on any status but 401, when no user is
        // set, or when this was already the retry.
        if (!error.empty() || response->GetStatusCode() != 401 || user_.empty() || retried) {
            bool const unanswered = response && response->GetStatusCode() == 401;
            // The status line is copied before the callback, which takes the response by move.
            std::string const statusLine = unanswered ? std::string(response->GetStatusLine()) : std::string();
            callback(error, std::move(response));
            if (unanswered)
                Record(logger, qor::logging::Level::Debug, "Authenticating %0% Request to: %1% returned %2%",
                       MethodName(request), std::string(request.GetPath()), statusLine);
            return;
        }
        Record(logger, qor::logging::Level::Debug, "%0% Request to: %1% requires authentication",
               MethodName(request), std::string(request.GetPath()));
        Request authenticated;
        try {
            // A throw from reading the challenge, from building the request or from the new Send
            // reaches the caller as an error text with a null response.
            authenticated = CreateAuthenticationHandler(*response)->CreateRequest(request, user_, password_);
            Record(logger, qor::logging::Level::Debug, "Authenticating %0% Request to: %1% returned %2%",
                   MethodName(authenticated), std::string(authenticated.GetPath()),
                   std::string(response->GetStatusLine()));
            // Retried is set, so the same callback gets this exchange's answer whatever its
            // status.
            Send(authenticated, callback, true);
        } catch (std::exception const& e) {
            callback(std::string("Error reading response: ") + e.what(), nullptr);
        }
    }

    static std::shared_ptr<Authentication> CreateAuthenticationHandler(Response const& response)
    {
        auto const& header = response.GetHeader();
        auto const challenge = header.GetField("WWW-Authenticate");
        if (!challenge)
            throw std::runtime_error("Unable to determine authentication type");
        Record(logger, qor::logging::Level::Debug, "Got Authenticate header");
        // The session cookie's value: between the first "=" and the next ";".
        boost::string_view cookie;
        // Only the first Set-Cookie field is read: "session=abc; Path=/" gives "abc".
        if (auto const cookies = header.GetFieldValues("Set-Cookie"); !cookies.empty()) {
            auto const equals = cookies.front().find('=');
            if (equals != boost::string_view::npos) {
                cookie = cookies.front().substr(equals + 1);
                cookie = cookie.substr(0, cookie.find(';'));
            }
        }
        auto scheme = authentication::ParseField(*challenge, cookie);
        // A challenge whose scheme is neither Basic nor Digest gives null and is refused here.
        if (!scheme)
            throw std::runtime_error("Unable to determine authentication type");
        return scheme;
    }

    void Forget(std::weak_ptr<client::Session> const& finished)
    {
        std::erase_if(sessions_, [&](auto const& weak) {
            // Two weak references match when neither is owner_before the other, that is when they
            // share one control block; this still finds a session that has already expired, where
            // lock would give null.
            return !weak.owner_before(finished) && !finished.owner_before(weak);
        });
    }

    std::string user_;
    std::string password_;
    std::string host_;
    unsigned short port_;
    std::chrono::seconds timeout_;
    ssl::FlagSet flags_;
    ssl::Method method_;
    boost::asio::io_context* context_;
    std::vector<std::weak_ptr<client::Session>> sessions_;
};

Client::Client(std::string host, unsigned short port, boost::asio::io_context& context, std::chrono::seconds timeout,
               ssl::FlagSet flags, ssl::Method method)
    : impl_(std::make_shared<Impl>(std::move(host), port, context, timeout, flags, method))
{
}

// The moved-from client is left with no Impl.
Client::Client(Client&& other) noexcept = default;

Client& Client::operator=(Client&& other) noexcept
{
    // Swapping hands this client's former Impl to the moved-from one, which releases it when it is
    // destroyed.
    impl_.swap(other.impl_);
    return *this;
}

Client::~Client() = default;

void Client::SetAuthentication(std::string const& user, std::string const& password)
{
    impl_->SetAuthentication(user, password);
}

void Client::Send(Request const& request, Callback callback)
{
    // Each call is a first attempt; only HandleResponse sends with retried set.
    impl_->Send(request, std::move(callback), false);
}

} // namespace qor::protocol::network::http

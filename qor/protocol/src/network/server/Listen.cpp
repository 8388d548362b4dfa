/*
 * Carries out the shared listen step and the bookkeeping for accept failures that runs on either
 * side of each accept, as declared in Listen.h.
 */
#include "network/server/Listen.h"

#include "network/Record.h"

#include <utility>

namespace qor::protocol::network::server {

void Listen(boost::asio::ip::tcp::acceptor& acceptor, unsigned short port)
{
    acceptor.open(boost::asio::ip::tcp::v4());
    acceptor.set_option(boost::asio::socket_base::reuse_address(true));
    acceptor.bind(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::any(), port));
    acceptor.listen(4096);
}

bool AcceptFailed(boost::asio::ip::tcp::acceptor const& acceptor, boost::system::error_code const& error,
                  unsigned& failures, qor::logging::Logger const& logger)
{
    // An aborted operation or a closed acceptor means Stop ran, so false ends the accept loop.
    if (error == boost::asio::error::operation_aborted || !acceptor.is_open())
        return false;
    // Post-increment: only the failure seen while the count is still 0 is logged as an error.
    Record(logger, failures++ == 0 ? qor::logging::Level::Error : qor::logging::Level::Debug,
           "Accept failed: %0%; accepting again in %1% ms", error.message(), AcceptPause.count());
    return true;
}

void Accepted(unsigned& failures, qor::logging::Logger const& logger)
{
    if (failures == 0)
        return;
    // Reads the run length and resets it to zero in one step.
    auto const count = std::exchange(failures, 0u);
    Record(logger, qor::logging::Level::Info, "Accepting again after %0% failed accepts", count);
}

} // namespace qor::protocol::network::server

// Real HTTP servers for the tests: nginx and apache2, each started in the
// foreground on a free loopback port with a private configuration in a
// temporary folder, and stopped (SIGTERM, then waited for) on destruction.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace http_test {

class Peer {
public:
    Peer(Peer const&) = delete;
    Peer& operator=(Peer const&) = delete;
    ~Peer();

    unsigned short Port() const { return port_; }
    // The private folder; "www" in it is the document root.
    std::filesystem::path const& Dir() const { return dir_; }

    // In `configuration`, "@DIR@" stands for the folder and "@PORT@" for the
    // port. Throws std::runtime_error when the server does not come up.
    static std::unique_ptr<Peer> Nginx(std::string const& serverBlock);
    static std::unique_ptr<Peer> Apache(std::string const& configuration);

    // One user and its realm for each area of ApacheWithAuthentication.
    struct Account {
        std::string realm;
        std::string user;
        std::string password;
    };
    // apache2 guarding "/digest" with Digest and "/basic" with Basic
    // authentication; each area serves "index.html" holding "inside <area>\n".
    static std::unique_ptr<Peer> ApacheWithAuthentication(Account const& digest, Account const& basic);

private:
    Peer() = default;
    void Start(std::string const& program, std::string const& configName, std::string configuration,
               std::vector<std::string> const& arguments);
    void Stop() noexcept;

    std::filesystem::path dir_;
    unsigned short port_ = 0;
    pid_t pid_ = -1;
};

// Writes `request` to 127.0.0.1:`port` and returns every byte read until the
// server closes the connection (at most 5 s per read).
std::string Exchange(unsigned short port, std::string const& request);

} // namespace http_test

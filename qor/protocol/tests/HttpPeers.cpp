/*
 * Starts real HTTP server processes for the tests and talks to them over raw sockets. Start makes
 * a private temporary folder and fills "@DIR@" and "@PORT@" into the configuration and the
 * arguments. It then spawns the program with its output sent into that folder and polls the port
 * until a connection succeeds. Stop and the destructor end the process, and the destructor also
 * removes the folder. Nginx, Apache and ApacheWithAuthentication only build configurations for
 * Start, and Exchange sends one request and reads until the server closes.
 */
#include "HttpPeers.h"

#include <qor/hash/Md5.h>
#include <qor/serialize/Base64.h>

#include <openssl/sha.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace http_test {

namespace {

// Owns one IPv4 TCP socket descriptor and closes it when destroyed; construction throws when no
// socket can be made.
class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        if (fd_ < 0)
            throw std::system_error(errno, std::system_category(), "socket");
    }
    ~Socket() { ::close(fd_); }
    int Fd() const { return fd_; }

private:
    int fd_;
};

sockaddr_in Loopback(unsigned short port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Binding to port 0 makes the kernel pick a free port, which getsockname reads back; the probe is
// closed on return so the server can bind the port, though another process may take it first.
unsigned short FreePort()
{
    Socket probe;
    auto address = Loopback(0);
    socklen_t size = sizeof address;
    if (::bind(probe.Fd(), reinterpret_cast<sockaddr*>(&address), size) != 0
        || ::getsockname(probe.Fd(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::system_error(errno, std::system_category(), "bind");
    return ntohs(address.sin_port);
}

// A successful connect means the server is listening; the probe closes at once, so the server sees
// a connection that sends nothing.
bool Accepts(unsigned short port)
{
    Socket probe;
    auto const address = Loopback(port);
    return ::connect(probe.Fd(), reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0;
}

void ReplaceAll(std::string& text, std::string const& from, std::string const& to)
{
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // replaced again; "a@DIR@b" with "/tmp/x" becomes "a/tmp/xb".
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

Peer::~Peer()
{
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void Peer::Stop() noexcept
{
    // pid_ is -1 before a start, after Stop and after a child already reaped in Start, so a
    // repeated call from the destructor does nothing.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // The blocking wait is retried only when a signal interrupts it; this reaps the child so that
    // no zombie is left.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

void Peer::Start(std::string const& program, std::string const& configName, std::string configuration,
                 std::vector<std::string> const& arguments)
{
    std::string dir = (std::filesystem::temp_directory_path() / "qorhttp-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the string's own buffer, so dir holds the created
    // name afterwards.
    if (::mkdtemp(dir.data()) == nullptr)
        throw std::system_error(errno, std::system_category(), "mkdtemp");
    dir_ = dir;
    // apache2 started as root serves as www-data, which must reach the files.
    std::filesystem::permissions(dir_, std::filesystem::perms(0755));
    std::filesystem::create_directory(dir_ / "www");
    // The folder placeholder is filled once for all attempts, while the port placeholder stays in
    // `configuration` and is filled for each attempt from a copy.
    ReplaceAll(configuration, "@DIR@", dir_.string());

    // A port found free may be taken before the server binds it: try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = FreePort();
        std::string text = configuration;
        ReplaceAll(text, "@PORT@", std::to_string(port_));
        // The configuration file is rewritten on each attempt so that it names that attempt's
        // port.
        std::ofstream(dir_ / configName) << text;

        std::vector<std::string> argv{program};
        for (auto argument : arguments) {
            ReplaceAll(argument, "@DIR@", dir_.string());
            argv.push_back(argument);
        }
        // posix_spawn takes a null-terminated array of char*; the pointers stay valid because argv
        // is not changed after they are taken.
        std::vector<char*> pointers;
        for (auto& argument : argv)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        // Standard input reads from /dev/null, and standard output and error go to files in the
        // folder; the error thrown at the end points to the stderr file.
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "stdout").c_str(), O_WRONLY | O_CREAT, 0644);
        ::posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr").c_str(), O_WRONLY | O_CREAT, 0644);
        int const spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, pointers.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns the error number instead of setting errno, so that number goes to
        // system_error directly.
        if (spawned != 0)
            throw std::system_error(spawned, std::system_category(), "posix_spawn " + program);

        // Polls every 10 ms for up to 10 s; a successful connect ends Start, and a child found
        // exited ends this attempt early, already reaped, so Stop does not signal it.
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Accepts(port_))
                return;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Reached on time-out or exit; Stop ends a child that is still running, and the loop
        // retries with a new port, three attempts in all.
        Stop();
    }
    throw std::runtime_error(program + " did not start; see " + (dir_ / "stderr").string());
}

std::unique_ptr<Peer> Peer::Nginx(std::string const& serverBlock)
{
    std::unique_ptr<Peer> peer(new Peer);
    peer->Start("/usr/sbin/nginx", "nginx.conf",
                "daemon off;\nmaster_process off;\nworker_processes 1;\npid @DIR@/nginx.pid;\n"
                "error_log @DIR@/error.log;\nevents { worker_connections 16; }\n"
                "http {\n  access_log off;\n  client_body_temp_path @DIR@/body;\n"
                "  proxy_temp_path @DIR@/proxy;\n  fastcgi_temp_path @DIR@/fastcgi;\n"
                "  uwsgi_temp_path @DIR@/uwsgi;\n  scgi_temp_path @DIR@/scgi;\n"
                "  server {\n    listen 127.0.0.1:@PORT@;\n    root @DIR@/www;\n"
                    + serverBlock + "\n  }\n}\n",
                {"-e", "@DIR@/error.log", "-p", "@DIR@", "-c", "@DIR@/nginx.conf"});
    return peer;
}

std::unique_ptr<Peer> Peer::ApacheWithAuthentication(Account const& digest, Account const& basic)
{
    auto peer = Apache(R"(
LoadModule authn_core_module /usr/lib/apache2/modules/mod_authn_core.so
LoadModule authn_file_module /usr/lib/apache2/modules/mod_authn_file.so
LoadModule authz_user_module /usr/lib/apache2/modules/mod_authz_user.so
LoadModule auth_basic_module /usr/lib/apache2/modules/mod_auth_basic.so
LoadModule auth_digest_module /usr/lib/apache2/modules/mod_auth_digest.so
<Location /digest>
  AuthType Digest
  AuthName ")" + digest.realm + R"("
  AuthUserFile @DIR@/digest.users
  Require valid-user
</Location>
<Location /basic>
  AuthType Basic
  AuthName ")" + basic.realm + R"("
  AuthUserFile @DIR@/basic.users
  Require valid-user
</Location>)");
    auto const& dir = peer->Dir();
    // The Digest user file holds user:realm: and then the MD5 hex of "user:realm:password".
    std::ofstream(dir / "digest.users")
        << digest.user << ':' << digest.realm << ':'
        << qor::hash::Md5(digest.user + ':' + digest.realm + ':' + digest.password).GetHexString() << "\n";
    unsigned char sha[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<unsigned char const*>(basic.password.data()), basic.password.size(), sha);
    // The Basic user file holds the password as "{SHA}" followed by the Base64 of its SHA-1
    // digest.
    std::ofstream(dir / "basic.users") << basic.user << ":{SHA}" << cereal::encode::Base64(sha, sizeof sha) << "\n";
    // Each area gets its own index.html, so a test can tell from the body which area answered.
    for (char const* area : {"digest", "basic"}) {
        std::filesystem::create_directory(dir / "www" / area);
        std::ofstream(dir / "www" / area / "index.html") << "inside " << area << "\n";
    }
    return peer;
}

std::unique_ptr<Peer> Peer::Apache(std::string const& configuration)
{
    std::unique_ptr<Peer> peer(new Peer);
    // -X keeps apache2 in one process in the foreground, so the spawned pid is the server itself
    // and a SIGTERM to it stops it.
    peer->Start("/usr/sbin/apache2", "httpd.conf",
                "ServerName 127.0.0.1\nListen 127.0.0.1:@PORT@\nPidFile @DIR@/httpd.pid\n"
                "ErrorLog @DIR@/error.log\nDefaultRuntimeDir @DIR@\n"
                "LoadModule mpm_prefork_module /usr/lib/apache2/modules/mod_mpm_prefork.so\n"
                "LoadModule authz_core_module /usr/lib/apache2/modules/mod_authz_core.so\n"
                "User www-data\nGroup www-data\nDocumentRoot @DIR@/www\n"
                "<Directory @DIR@/www>\n  Require all granted\n</Directory>\n"
                    + configuration + "\n",
                {"-X", "-d", "@DIR@", "-f", "@DIR@/httpd.conf"});
    return peer;
}

std::string Exchange(unsigned short port, std::string const& request)
{
    Socket socket;
    timeval const limit{5, 0};
    ::setsockopt(socket.Fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    auto const address = Loopback(port);
    if (::connect(socket.Fd(), reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0)
        throw std::system_error(errno, std::system_category(), "connect");
    for (std::size_t sent = 0; sent < request.size();) {
        // send may write fewer bytes than asked, so the loop continues from the first unsent byte;
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
        // test process.
        auto const written = ::send(socket.Fd(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (written < 0)
            throw std::system_error(errno, std::system_category(), "send");
        sent += static_cast<std::size_t>(written);
    }
    std::string response;
    char chunk[4096];
    for (;;) {
        auto const read = ::recv(socket.Fd(), chunk, sizeof chunk, 0);
        if (read < 0)
            throw std::system_error(errno, std::system_category(), "recv");
        // A read of 0 means the server closed the connection, and this is the only normal way out
        // of the loop.
        if (read == 0)
            return response;
        response.append(chunk, static_cast<std::size_t>(read));
    }
}

} // namespace http_test

/*
 * Reads and writes a host's network settings (hostname, DNS name servers and per-interface
 * addressing) behind NetworkConfiguration, which forwards each call to a private Impl holding the
 * NetworkPaths it was built with. Reading interfaces merges three sources into one map keyed by
 * interface name: the stanzas InterfacesParser finds in the interfaces file, the live addresses
 * from getifaddrs, and default-route gateways from the route table. Writing interfaces updates the
 * interfaces file and a separate environment store together. Everything that can refuse is checked
 * first, and the old file is restored when the second write fails. The Detail functions are the
 * helpers these paths use, plus a runner for per-interface commands.
 */
#include "halvoran/platformconfiguration/NetworkConfiguration.h"

#include <halvoran/application/core/FileUtilities.h>
#include <halvoran/platformconfiguration/FileReplace.h>

#include <halvoran/platformconfiguration/Exception.h>
#include <halvoran/platformconfiguration/InterfacesParser.h>
#include <halvoran/platformconfiguration/NetworkDetail.h>
#include <halvoran/platformconfiguration/NetworkEnvironment.h>

#include <boost/filesystem/operations.hpp>
#include <boost/process/child.hpp>
#include <boost/process/handles.hpp>
#include <boost/process/io.hpp>
#include <boost/process/search_path.hpp>
#include <fmt/format.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace Halvoran::PlatformConfiguration {

namespace fs = boost::filesystem;

namespace {

std::string SystemErrorText(int error)
{
    return std::system_category().message(error);
}

IpAddress V4Of(sockaddr const* address)
{
    // Any other family or a null pointer yields a blank IpAddress, which callers later test with
    // IsBlank.
    if (address == nullptr || address->sa_family != AF_INET)
        return IpAddress();
    auto const* v4 = reinterpret_cast<sockaddr_in const*>(address);
    return IpAddress(boost::asio::ip::address_v4(ntohl(v4->sin_addr.s_addr)));
}

// Without the scope: the interface is named by the record already.
IpAddress V6Of(sockaddr const* address)
{
    if (address == nullptr || address->sa_family != AF_INET6)
        return IpAddress();
    auto const* v6 = reinterpret_cast<sockaddr_in6 const*>(address);
    boost::asio::ip::address_v6::bytes_type bytes;
    // The sixteen bytes are already in network order, which is what address_v6's byte array
    // expects, so they are copied unchanged.
    std::memcpy(bytes.data(), v6->sin6_addr.s6_addr, bytes.size());
    return IpAddress(boost::asio::ip::address_v6(bytes));
}

// The resolver's own reading of /etc/resolv.conf.
DNSConfiguration SystemNameServers()
{
    struct __res_state state;
    // res_ninit expects a zeroed state; each call builds its own, so no resolver state is shared
    // between calls.
    std::memset(&state, 0, sizeof state);
    if (res_ninit(&state) == -1)
        throw std::runtime_error("Failed to initialize res structure");
    DNSConfiguration result;
    for (int i = 0; i < MAXNS; ++i) {
        auto const& slot = state.nsaddr_list[i];
        // Unused slots are skipped because their family is not AF_INET, and IPv6 slots are skipped
        // the same way.
        if (slot.sin_family == AF_INET)
            result.push_back(V4Of(reinterpret_cast<sockaddr const*>(&slot)));
    }
    res_nclose(&state);
    return result;
}

// The same reading of another resolver file, as the C library does it: the
// first three "nameserver" lines with an address fill the slots, IPv6
// entries among them take a slot but are not reported, and a file without
// any gives the local name server.
DNSConfiguration NameServersOfFile(fs::path const& file)
{
    DNSConfiguration result;
    std::ifstream stream(file.string());
    std::string line;
    int slots = 0;
    while (slots < MAXNS && std::getline(stream, line)) {
        std::istringstream words(line);
        std::string keyword;
        std::string text;
        if (line.rfind("nameserver", 0) != 0 || !(words >> keyword >> text) || keyword != "nameserver")
            continue;
        boost::system::error_code error;
        auto const address = boost::asio::ip::make_address(text, error);
        // An unparsable address takes no slot, so it does not count toward the limit.
        if (error)
            continue;
        ++slots;
        if (address.is_v4())
            result.push_back(IpAddress(address));
    }
    // Zero slots also covers a missing file, since the stream then yields no line.
    if (slots == 0)
        result.push_back(IpAddress("127.0.0.1"));
    return result;
}

// The file's bytes, none when it is missing. One that is there but cannot
// be read would read as empty and lose every stanza to the write.
std::optional<std::string> Contents(fs::path const& file)
{
    boost::system::error_code error;
    // Only a definite not-found returns none; any other status error falls through to the read,
    // which then throws.
    if (fs::status(file, error).type() == fs::file_not_found)
        return std::nullopt;
    try {
        // Never waits on a FIFO, and refuses what is no regular file.
        return Application::Core::ReadFileAsString(file);
    } catch (std::runtime_error const&) {
        // The message says nothing was written because SetInterfaces calls this before either of
        // its writes.
        throw file_open_error("Could not read file: " + file.string() + " - nothing written");
    }
}

} // namespace

class NetworkConfiguration::Impl {
public:
    explicit Impl(NetworkPaths paths) : paths(std::move(paths)) {}

    std::string GetHostname() const
    {
        // Zero-filled and given one byte less than its size, so the result stays terminated even
        // if gethostname truncates without adding a terminator.
        char buffer[256] = {};
        if (::gethostname(buffer, 255) != 0)
            throw config_error("unabled to get hostname: " + SystemErrorText(errno));
        return std::string(buffer);
    }

    DNSConfiguration GetDNS() const
    {
        // Only the default path uses the C resolver's own parse; any other path is parsed by
        // NameServersOfFile with the same slot rules.
        if (paths.resolvConf == NetworkPaths().resolvConf)
            return SystemNameServers();
        return NameServersOfFile(paths.resolvConf);
    }

    std::vector<NetworkInterface> GetInterfaces() const
    {
        Detail::InterfaceMap map;
        // Configured stanzas go in first, so an interface that is configured but currently has no
        // address still appears with its file settings.
        InterfacesParser parser(paths.interfacesFile, {});
        for (auto& record : parser.GetInterfaces())
            map.insert_or_assign(record.name, record);

        ifaddrs* list = nullptr;
        // A getifaddrs failure returns nothing at all, dropping the parsed stanzas too.
        if (::getifaddrs(&list) != 0)
            return {};
        // Frees the list on every exit, including a throw from GetIfaceMTUFromSystem inside
        // AddIfAddrToMap.
        std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> guard(list, &::freeifaddrs);
        for (auto const* entry = list; entry != nullptr; entry = entry->ifa_next) {
            // Entries without an address are skipped because AddIfAddrToMap reads ifa_addr's
            // family without checking it.
            if (entry->ifa_addr != nullptr)
                Detail::AddIfAddrToMap(*entry, map, paths.interfacesFile);
        }
        // Gateways come last so they land on records that already exist.
        Detail::AddGatewayRoutes(map, paths.routeTable);

        std::vector<NetworkInterface> result;
        for (auto& [name, record] : map) {
            // An interface is reported only when it uses DHCP or has an address in either family;
            // "lo" is left out in every case.
            bool const configured = record.ipv4.dhcp || record.ipv6.dhcp || !record.ipv4.address.IsBlank() ||
                                    !record.ipv6.address.IsBlank();
            if (name != "lo" && configured)
                result.push_back(std::move(record));
        }
        return result;
    }

    void SetHostname(std::string const& hostname)
    {
        if (::sethostname(hostname.data(), hostname.size()) != 0)
            throw config_error("error setting hostname: " + SystemErrorText(errno));
    }

    void SetDNS(DNSConfiguration const& dns)
    {
        // The limit is checked before anything is built or written, so a refused list leaves the
        // file untouched; an empty list writes an empty file.
        if (dns.size() > 3)
            throw std::out_of_range(
                "a max of 3 nameservers can be used (see `man resolv.conf` nameserver section)");
        std::string text;
        for (auto const& address : dns)
            text += "nameserver " + address.ToString() + "\n";
        // Many hosts link /etc/resolv.conf to a managed file: replace the file
        // it names rather than the link.
        auto target = paths.resolvConf;
        boost::system::error_code error;
        // If the link cannot be resolved, the error is dropped and the link path itself is
        // replaced.
        if (fs::is_symlink(target, error)) {
            auto const resolved = fs::canonical(target, error);
            if (!error)
                target = resolved;
        }
        Detail::ReplaceFile(target, text, Detail::kPublicFileMode);
    }

    void SetInterfaces(std::vector<NetworkInterface> const& interfaces)
    {
        for (auto const& record : interfaces) {
            // The name reaches the interfaces file and a post-up command.
            if (!Detail::IsValidInterfaceName(record.name))
                throw config_error("invalid interface name [" + record.name + "]");
            // DHCP interfaces need no static address or netmask, so they skip the next two checks.
            if (record.ipv4.dhcp)
                continue;
            if (record.ipv4.address.IsBlank())
                throw config_error("no support for interfaces without an ipv4 address [" + record.name + "]");
            if (record.ipv4.netmask.IsBlank())
                throw config_error("no support for interfaces without a netmask [" + record.name + "]");
        }
        // Everything that can refuse comes before the first write: a refused
        // call leaves both files as they were.
        auto const before = Contents(paths.interfacesFile);
        // A missing file parses as empty, so the new stanzas become the whole file.
        std::istringstream stream(before.value_or(std::string()));
        InterfacesParser parser(stream, {});
        for (auto const& record : interfaces)
            parser.SetInterface(record);
        std::string const text = parser.Text();
        // Checks the interface count and whether the store can commit, without writing, so these
        // refusals come before the interfaces file changes.
        Detail::CheckInterfacesOnEnvironment(interfaces, paths.environmentFile);
        Detail::ReplaceFile(paths.interfacesFile, text, Detail::kPublicFileMode);
        // When the environment's write fails, the interfaces file goes back as it was.
        auto const putBack = [&] {
            // A file that did not exist before is removed rather than left holding the new
            // stanzas.
            if (before)
                Detail::ReplaceFile(paths.interfacesFile, *before, Detail::kPublicFileMode);
            else
                fs::remove(paths.interfacesFile);
        };
        try {
            Detail::SetInterfacesOnEnvironment(interfaces, paths.environmentFile);
        } catch (std::exception const& error) {
            try {
                putBack();
            } catch (std::exception const& failure) {
                // When the put-back also fails, both messages are joined so the caller learns that
                // the two stores now disagree.
                throw config_error(fmt::format("{}; the interfaces file {} could not be put back ({}): it holds "
                                               "the new interfaces and the environment the old values",
                                               error.what(), paths.interfacesFile.string(), failure.what()));
            }
            // Rethrows the environment's original exception once the interfaces file is restored.
            throw;
        } catch (...) {
            try {
                // Exceptions of other types get the same restore, but a failure in it is
                // swallowed.
                putBack();
            } catch (...) {
                // The environment's error is the one to report.
            }
            throw;
        }
    }

    NetworkPaths paths;
};

NetworkConfiguration::NetworkConfiguration() : NetworkConfiguration(NetworkPaths()) {}

NetworkConfiguration::NetworkConfiguration(NetworkPaths paths) : impl_(std::make_unique<Impl>(std::move(paths))) {}

NetworkConfiguration::~NetworkConfiguration() = default;

std::string NetworkConfiguration::GetHostname() const { return impl_->GetHostname(); }
DNSConfiguration NetworkConfiguration::GetDNS() const { return impl_->GetDNS(); }
std::vector<NetworkInterface> NetworkConfiguration::GetInterfaces() const { return impl_->GetInterfaces(); }

bool NetworkConfiguration::SetHostname(std::string const& hostname)
{
    impl_->SetHostname(hostname);
    // Changed runs only after the Impl call returns; a throw skips it, so no change is announced
    // for a refused or failed write.
    Changed();
    return true;
}

bool NetworkConfiguration::SetDNS(DNSConfiguration const& dns)
{
    impl_->SetDNS(dns);
    Changed();
    return false;
}

bool NetworkConfiguration::SetInterfaces(std::vector<NetworkInterface> const& interfaces)
{
    impl_->SetInterfaces(interfaces);
    Changed();
    return true;
}

namespace Detail {

bool IfaceConnected(ifaddrs const& entry)
{
    return (entry.ifa_flags & IFF_UP) != 0;
}

std::string GetMACAddressString(unsigned char const* bytes)
{
    // Reads exactly six bytes, printed as uppercase hex pairs such as 00:1A:2B:3C:4D:5E.
    return fmt::format("{:02X}:{:02X}:{:02X}:{:02X}:{:02X}:{:02X}", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                       bytes[5]);
}

int NetmasktoCidr(std::string const& netmask)
{
    if (netmask == "0.0.0.0")
        return 0;
    std::istringstream stream(netmask);
    int octets[4] = {};
    char separator = 0;
    // A parse failure leaves the remaining octets at 0, so a malformed mask yields the prefix
    // counted so far.
    stream >> octets[0] >> separator >> octets[1] >> separator >> octets[2] >> separator >> octets[3];
    int count = 0;
    for (int const octet : octets) {
        switch (octet) {
        case 255: count += 8; continue;
        case 254: count += 7; continue;
        case 252: count += 6; continue;
        case 248: count += 5; continue;
        case 240: count += 4; continue;
        case 224: count += 3; continue;
        case 192: count += 2; continue;
        case 128: count += 1; continue;
        // A 0 or a value that is not a high-bit mask, such as 253, ends the count; later octets
        // are never looked at.
        default: return count;
        }
    }
    return count;
}

std::string HexToIPv4(std::string const& text)
{
    if (text.size() != 8)
        throw std::invalid_argument("wrong size, input: " + text);
    // stoul throws for text that is not hex; the eight-digit check bounds the value to 32 bits.
    auto const value = static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
    in_addr address{};
    address.s_addr = value; // the table holds the address bytes in memory order
    // On a little-endian host "0100A8C0" becomes 0x0100A8C0, whose bytes in memory are C0 A8 00
    // 01, printed as 192.168.0.1.
    char buffer[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, buffer, sizeof buffer);
    return buffer;
}

int GetIfaceMTUFromSystem(std::string const& name)
{
    int const fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    // strncpy leaves a name of IFNAMSIZ or more characters unterminated, so the last byte is
    // forced to zero.
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ);
    request.ifr_name[IFNAMSIZ - 1] = '\0';
    int const result = fd < 0 ? -1 : ::ioctl(fd, SIOCGIFMTU, &request);
    // errno is saved before close can overwrite it; when socket fails the ioctl is skipped, so
    // socket's errno is reported.
    int const error = errno;
    if (fd >= 0)
        ::close(fd);
    if (result != 0)
        throw config_error("MTU not retrieved. ERRNO " + std::to_string(error) + " " + SystemErrorText(error));
    return request.ifr_mtu;
}

std::vector<std::string> ReadInterfacesFile(fs::path const& file)
{
    std::vector<std::string> lines;
    std::ifstream stream(file.string());
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

bool IsDHCPEnabled(std::string const& name, bool ipv4, fs::path const& file)
{
    // The trailing space after "inet" keeps an IPv4 search from matching an inet6 stanza: for eth0
    // the searches are "iface eth0 inet " and "iface eth0 inet6".
    auto const search = "iface " + name + (ipv4 ? " inet " : " inet6");
    for (auto const& line : ReadInterfacesFile(file)) {
        // A commented-out stanza says nothing about the interface.
        auto const first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '#')
            continue;
        if (line.find(search) != std::string::npos)
            return line.find("dhcp") != std::string::npos;
    }
    return false;
}

void SetIpv4OnInterface(NetworkInterface& record, ifaddrs const& entry, fs::path const& file)
{
    record.ipv4.dhcp = IsDHCPEnabled(record.name, true, file);
    // Each address entry overwrites the previous one, so an interface with several IPv4 addresses
    // keeps the one getifaddrs lists last.
    record.ipv4.address = V4Of(entry.ifa_addr);
    record.ipv4.netmask = V4Of(entry.ifa_netmask);
}

void SetIpv6OnInterface(NetworkInterface& record, ifaddrs const& entry, fs::path const& file)
{
    record.ipv6.dhcp = IsDHCPEnabled(record.name, false, file);
    record.ipv6.address = V6Of(entry.ifa_addr);
    record.ipv6.netmask = V6Of(entry.ifa_netmask);
}

NetworkInterface CreateInterface(std::string const& name, ifaddrs const& entry)
{
    NetworkInterface record;
    record.name = name;
    record.key = name;
    // Throws config_error when the MTU cannot be read, which ends the whole GetInterfaces call.
    record.mtu = GetIfaceMTUFromSystem(name);
    // The up flag comes from whichever entry first created the record.
    record.connected = IfaceConnected(entry);
    return record;
}

void AddIfAddrToMap(ifaddrs const& entry, InterfaceMap& map, fs::path const& file)
{
    std::string const name = entry.ifa_name;
    auto it = map.find(name);
    // A name already supplied by the interfaces file keeps its record, so CreateInterface runs
    // only for names first seen in getifaddrs.
    if (it == map.end())
        it = map.emplace(name, CreateInterface(name, entry)).first;
    auto& record = it->second;
    switch (entry.ifa_addr->sa_family) {
    case AF_INET:
        SetIpv4OnInterface(record, entry, file);
        break;
    case AF_INET6:
        SetIpv6OnInterface(record, entry, file);
        break;
    case AF_PACKET: {
        auto const* link = reinterpret_cast<sockaddr_ll const*>(entry.ifa_addr);
        // Only Ethernet hardware addresses are formatted, using the first six of sll_addr's bytes.
        if (link->sll_hatype == ARPHRD_ETHER)
            record.macAddress = GetMACAddressString(link->sll_addr);
        break;
    }
    default:
        break;
    }
}

std::vector<NetworkGatewayRoute> GetGatewayRoutesFromSystem(fs::path const& file)
{
    std::vector<NetworkGatewayRoute> routes;
    std::ifstream stream(file.string());
    std::string line;
    // The first line is a column header and is discarded; an empty or missing file gives no
    // routes.
    if (!std::getline(stream, line))
        return routes;
    while (std::getline(stream, line)) {
        // A line of only whitespace makes find_last_not_of return npos, and npos + 1 wraps to 0,
        // clearing the line so it yields one empty field and is skipped.
        line.erase(line.find_last_not_of(" \t\n\r\f\v") + 1);
        std::vector<std::string> fields;
        std::size_t start = 0;
        while (true) {
            auto const tab = line.find('\t', start);
            // On the last field tab is npos, so the length is huge and substr takes the rest of
            // the line.
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        if (fields.size() < 3)
            continue;
        // Fields 0 to 2 are the interface name, destination and gateway, the last two as eight hex
        // digits; any other length makes HexToIPv4 throw out of this function.
        routes.push_back({fields[0], IpAddress(HexToIPv4(fields[1])), IpAddress(HexToIPv4(fields[2]))});
    }
    return routes;
}

void AddGatewayRoutes(InterfaceMap& map, fs::path const& file)
{
    for (auto const& route : GetGatewayRoutesFromSystem(file)) {
        // Only default routes set a gateway; a route for a name not in the map is dropped, and
        // when several name the same interface the last one read wins.
        if (route.destination.ToString() != "0.0.0.0")
            continue;
        auto const it = map.find(route.interfaceName);
        if (it != map.end())
            it->second.ipv4.gateway = route.gateway;
    }
}

NetworkGatewayRoute FindDefaultRoute(std::vector<NetworkGatewayRoute> const& routes)
{
    for (auto const& route : routes) {
        // Returns the first default route in list order.
        if (route.destination.ToString() == "0.0.0.0")
            return route;
    }
    throw config_error("couldn't find a route with destination 0.0.0.0");
}

namespace {

void RunForInterface(std::string const& name, std::string const& program)
{
    if (!IsValidInterfaceName(name))
        throw std::invalid_argument("invalid interface name (" + name + ")");
    // A program name containing a slash is used as given; a bare name is looked up on PATH, which
    // gives an empty path when it is not found.
    fs::path const path = program.find('/') != std::string::npos ? fs::path(program)
                                                                 : boost::process::search_path(program);
    // The command's standard output goes to /dev/null; O_CLOEXEC keeps this descriptor from
    // leaking into other children.
    int const devNull = ::open("/dev/null", O_WRONLY | O_CREAT | O_CLOEXEC, 0660);
    if (devNull < 0)
        throw std::system_error(errno, std::system_category(), "open /dev/null");
    try {
        // The exit status is not examined; only exceptions from starting or waiting reach the
        // caller.
        closed_system(path, name, devNull);
    } catch (...) {
        ::close(devNull);
        throw;
    }
    ::close(devNull);
}

} // namespace

void IfUp(std::string const& name, std::string const& program)
{
    // Validates the name, then runs program with the name as its only argument and its output
    // discarded.
    RunForInterface(name, program);
}

void IfDown(std::string const& name, std::string const& program)
{
    RunForInterface(name, program);
}

int closed_system(fs::path const& program, std::string const& argument, int outputFd)
{
    namespace bp = boost::process;
    // FILE* is how the process library takes an open descriptor.
    std::unique_ptr<FILE, decltype(&::fclose)> output(::fdopen(::dup(outputFd), "w"), &::fclose);
    // The descriptor is duplicated first so that fclose closes the copy and the caller's
    // descriptor stays open; a failed dup makes fdopen fail and throw here.
    if (!output)
        throw std::system_error(errno, std::system_category(), "fdopen");
    // limit_handles keeps the child from inheriting descriptors beyond its standard streams and
    // the one given for output.
    bp::child child(program, argument, bp::std_out > output.get(), bp::limit_handles);
    child.wait();
    // native_exit_code is the raw wait status, decoded below.
    int const status = child.native_exit_code();
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child ended by a signal returns the signal number, for example 15 for SIGTERM.
    if (WIFSIGNALED(status))
        return WTERMSIG(status);
    return status;
}

} // namespace Detail

} // namespace Halvoran::PlatformConfiguration

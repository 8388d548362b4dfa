/*
 * Reads, checks, edits and writes the Debian-style interfaces file through a boost property tree.
 * ReadInterfaces turns each top-level line into a tree child: 'iface' and 'mapping' become nodes
 * whose first children are their own keys followed by their options, other stanza keywords keep
 * the rest of their line as data, and comments become '#' nodes. ValidateInterfaces and
 * WriteInterfaces walk the same tree back into text. InterfacesParser holds one such tree, reports
 * its static and DHCP IPv4 stanzas as NetworkInterface records, replaces one interface's stanzas
 * and writes the result by replacing the file.
 */
#include "halvoran/platformconfiguration/InterfacesParser.h"

#include <halvoran/platformconfiguration/Exception.h>
#include <halvoran/platformconfiguration/FileReplace.h>

#include <boost/filesystem/operations.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>

namespace Halvoran::PlatformConfiguration {

namespace {

using boost::property_tree::ptree;

constexpr char const* kWhiteSpace = " \t\n\r\v\f";

boost::regex const& StanzaPattern()
{
    // regex_match needs the whole line to match, and the keyword may run straight into the rest,
    // so any line whose first word begins with a keyword starts a stanza.
    static boost::regex const pattern(
        R"((\s*)(iface|auto|no-auto-down|allow-[a-z-]+|mapping|rename|source|source-directory)(.*))",
        boost::regex::perl);
    return pattern;
}

boost::regex const& CommentPattern()
{
    // A comment is a line whose first non-blank character is '#'; a '#' after text on an option
    // line stays part of the value.
    static boost::regex const pattern(R"((\s*)(\#)(.*))", boost::regex::perl);
    return pattern;
}

boost::regex const& BlankPattern()
{
    static boost::regex const pattern(R"(\s*)", boost::regex::perl);
    return pattern;
}

std::string Trim(std::string const& text)
{
    auto const first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return {};
    auto const last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

bool HasWhiteSpace(std::string const& text)
{
    return text.find_first_of(kWhiteSpace) != std::string::npos;
}

// A line break (or NUL) in a key or value would end the line early and let
// the rest stand as a line of its own; a key with white space would be read
// back as another key.
void CheckLayout(std::string const& key, std::string const& value)
{
    bool const badKey = key.empty() || HasWhiteSpace(key) || key.find('\0') != std::string::npos;
    // Spaces and tabs may stay inside a value ('inet static'); only line-ending characters and NUL
    // are refused.
    bool const badValue = value.find_first_of(std::string("\n\r\v\f\0", 5)) != std::string::npos;
    if (badKey || badValue)
        throw validation_error("invalid text in element with key = " + key);
}

// The whole text, white space around it allowed, as a decimal integer.
std::optional<int> WholeInteger(std::string const& text)
{
    auto const trimmed = Trim(text);
    int value = 0;
    auto const* end = trimmed.data() + trimmed.size();
    // from_chars must use up the trimmed text: ' 1400 ' gives 1400, while '1400x', '+1400', an
    // empty text or a value beyond int give nothing.
    auto const [next, error] = std::from_chars(trimmed.data(), end, value);
    if (trimmed.empty() || error != std::errc() || next != end)
        return std::nullopt;
    return value;
}

// The fourth word of a "post-up ifconfig <name> mtu <n>" command, read as
// a decimal number from its start (0 when it does not begin with one).
int MtuOfPostUp(std::string const& command)
{
    std::istringstream words(command);
    std::string word;
    // For 'ifconfig eth0 mtu 9000' the fourth word is '9000'; a command of fewer than four words
    // gives 1500.
    for (int i = 0; i < 4; ++i) {
        if (!(words >> word))
            return 1500;
    }
    int value = 0;
    auto const* begin = word.data();
    // from_chars refuses a leading '+', so it is skipped; '9000abc' still gives 9000 and 'abc'
    // leaves 0.
    if (*begin == '+')
        ++begin;
    std::from_chars(begin, word.data() + word.size(), value);
    return value;
}

IpAddress OptionAddress(ptree const& node, char const* key)
{
    // The NUL separator makes the key one literal name, where ptree's default '.' would read 'a.b'
    // as a path. A present but unparsable address throws from IpAddress.
    auto const value = node.get_optional<std::string>(ptree::path_type(key, '\0'));
    return value ? IpAddress(*value) : IpAddress();
}

std::string ChildValue(ptree const& node, char const* key)
{
    auto const child = node.get_child_optional(ptree::path_type(key, '\0'));
    // Finds the first child of that name, so a stanza's own keys, inserted first, win over options
    // of the same name.
    return child ? child->data() : std::string();
}

// First word of an "iface" node's family ("inet" of "inet static").
std::string FamilyWord(ptree const& node)
{
    std::istringstream words(ChildValue(node, "family"));
    std::string word;
    words >> word;
    return word;
}

} // namespace

namespace Detail {

RestorePoint::RestorePoint(std::istream& stream)
    : stream_(&stream), position_(stream.good() ? stream.tellg() : std::istream::pos_type(-1)),
      state_(stream.rdstate())
{
}

RestorePoint::RestorePoint(RestorePoint&& other) noexcept
    : stream_(other.stream_), position_(other.position_), state_(other.state_)
{
    // The source is cancelled so only one of the two points rewinds.
    other.cancel();
}

RestorePoint& RestorePoint::operator=(RestorePoint&& other) noexcept
{
    // The old position of this point is dropped without a rewind; ReadIfaceOrMapping relies on
    // this to move lastOption forward.
    stream_ = other.stream_;
    position_ = other.position_;
    state_ = other.state_;
    other.cancel();
    return *this;
}

RestorePoint::~RestorePoint()
{
    if (position_ == std::istream::pos_type(-1))
        return;
    // The saved state is restored first because seekg does nothing while failbit is set, as it is
    // after getline reaches the end; this also lets the caller read on.
    stream_->clear(state_);
    stream_->seekg(position_);
}

void RestorePoint::swap(RestorePoint& other) noexcept
{
    std::swap(stream_, other.stream_);
    std::swap(position_, other.position_);
    std::swap(state_, other.state_);
}

std::pair<std::string, std::string> SplitKeyValue(std::string const& line)
{
    auto const keyBegin = line.find_first_not_of(kWhiteSpace);
    std::string key;
    std::string value;
    if (keyBegin != std::string::npos) {
        // Splits at the first white space after the key: '  iface eth0 inet static' gives 'iface'
        // and 'eth0 inet static', and a second split gives 'eth0' and 'inet static'. A key alone
        // throws parse_error.
        auto const keyEnd = std::min(line.find_first_of(kWhiteSpace, keyBegin), line.size());
        key = line.substr(keyBegin, keyEnd - keyBegin);
        value = Trim(line.substr(keyEnd));
    }
    if (key.empty() || value.empty())
        throw parse_error("string is not a key value pair (" + line + ")");
    return {std::move(key), std::move(value)};
}

std::string TrimComment(std::string const& line)
{
    auto const trimmed = Trim(line);
    // Drops the first non-blank character, the '#' of every line the callers pass: '  # note '
    // gives 'note'.
    return trimmed.empty() ? std::string() : Trim(trimmed.substr(1));
}

ptree ReadIfaceOrMapping(std::istream& stream, boost::regex const& stanza, boost::regex const& comment,
                         boost::regex const& blank)
{
    // If SplitKeyValue throws, both points rewind, lastOption first and start last, so the stream
    // is left at the start of the body.
    RestorePoint start(stream);
    // Comments and blank lines after the last option, and the next stanza
    // line, are read again by the caller.
    RestorePoint lastOption(stream);
    ptree body;
    std::vector<std::string> comments;
    std::string line;
    while (std::getline(stream, line)) {
        if (boost::regex_match(line, stanza))
            break;
        if (boost::regex_match(line, comment)) {
            comments.push_back(TrimComment(line));
            continue;
        }
        if (boost::regex_match(line, blank))
            continue;
        // Comments are attached only once an option follows them; those after the last option go
        // back to the caller as top-level lines.
        for (auto& text : comments)
            body.push_back({"#", ptree(std::move(text))});
        comments.clear();
        auto [key, value] = SplitKeyValue(line);
        body.push_back({key, ptree(value)});
        lastOption = RestorePoint(stream);
    }
    // Only start is cancelled; lastOption rewinds on return, and that rewind hands the next stanza
    // line back to ReadInterfaces.
    start.cancel();
    return body;
}

void ValidateIface(ptree const& node)
{
    auto const name = node.get_child_optional(ptree::path_type("name", '\0'));
    if (!name)
        throw validation_error("iface does not have name");
    if (HasWhiteSpace(name->data()))
        throw validation_error("iface name must not contain white space");
    if (!node.get_child_optional(ptree::path_type("family", '\0')))
        throw validation_error("iface does not have family");
    // Option values are plain strings; a child with children of its own could not be written as
    // one line.
    for (auto const& [key, child] : node) {
        if (!child.empty())
            throw validation_error("iface has nested child elements");
    }
}

void ValidateMapping(ptree const& node)
{
    if (!node.get_child_optional(ptree::path_type("pattern", '\0')))
        throw validation_error("iface does not have pattern");
    for (auto const& [key, child] : node) {
        if (!child.empty())
            throw validation_error("mapping has nested child elements");
    }
}

// The options of a stanza: every child but the stanza's own keys, which are
// the first children of their names (an option may have the same name).
void WriteOptions(std::ostream& stream, ptree const& node, std::initializer_list<ptree const*> own)
{
    for (auto const& [key, child] : node) {
        // Skipped by address, not by key, so an option named like one of the stanza's keys is
        // still written.
        if (std::find(own.begin(), own.end(), &child) != own.end())
            continue;
        if (key == "#")
            stream << "    # " << child.data() << '\n';
        else
            stream << "    " << key << ' ' << child.data() << '\n';
    }
}

void WriteIface(std::ostream& stream, ptree const& node)
{
    // get_child throws when a key is missing; Text validates the tree before any write reaches
    // here.
    auto const& name = node.get_child(ptree::path_type("name", '\0'));
    auto const& family = node.get_child(ptree::path_type("family", '\0'));
    stream << "iface " << name.data() << ' ' << family.data() << '\n';
    WriteOptions(stream, node, {&name, &family});
}

void WriteMapping(std::ostream& stream, ptree const& node)
{
    auto const& pattern = node.get_child(ptree::path_type("pattern", '\0'));
    stream << "mapping " << pattern.data() << '\n';
    WriteOptions(stream, node, {&pattern});
}

} // namespace Detail

namespace {

// A stanza's own keys go in before its options: among children of one name
// the tree finds the first inserted, so an option called "name", "family" or
// "pattern" never takes the place of the stanza's key.
ptree Stanza(std::initializer_list<std::pair<char const*, std::string>> keys, ptree options)
{
    ptree node;
    for (auto const& [key, value] : keys)
        node.push_back({key, ptree(value)});
    for (auto& option : options)
        node.push_back(std::move(option));
    return node;
}

} // namespace

ptree ReadInterfaces(std::istream& stream)
{
    // Any throw while reading rewinds the stream to where this call began.
    Detail::RestorePoint start(stream);
    auto const& stanza = StanzaPattern();
    auto const& comment = CommentPattern();
    auto const& blank = BlankPattern();
    ptree tree;
    std::string line;
    while (std::getline(stream, line)) {
        if (boost::regex_match(line, stanza)) {
            auto const [key, rest] = Detail::SplitKeyValue(line);
            if (key == "iface") {
                // The body is read from the lines after the stanza line, up to the next stanza
                // line.
                auto const [name, family] = Detail::SplitKeyValue(rest);
                tree.push_back({"iface", Stanza({{"name", name}, {"family", family}},
                                                Detail::ReadIfaceOrMapping(stream, stanza, comment, blank))});
            } else if (key == "mapping") {
                tree.push_back({"mapping", Stanza({{"pattern", rest}},
                                                  Detail::ReadIfaceOrMapping(stream, stanza, comment, blank))});
            } else {
                // Other stanza keywords keep the rest of the line as one string: 'auto eth0'
                // becomes key 'auto' with data 'eth0'.
                tree.push_back({key, ptree(rest)});
            }
        } else if (boost::regex_match(line, comment)) {
            tree.push_back({"#", ptree(Detail::TrimComment(line))});
        } else if (!boost::regex_match(line, blank)) {
            // Any other line, such as an indented option before the first stanza, aborts the read.
            throw parse_error("unexpected syntax");
        }
    }
    start.cancel();
    return tree;
}

void ValidateInterfaces(ptree const& tree)
{
    // Top-level keys must wholly match a supported keyword; anything else but '#' is refused.
    static boost::regex const known("iface|auto|allow-[a-z-]+|mapping|rename|source|source-directory",
                                    boost::regex::perl);
    for (auto const& [key, node] : tree) {
        if (boost::regex_match(key, known)) {
            if (key == "iface")
                Detail::ValidateIface(node);
            else if (key == "mapping")
                Detail::ValidateMapping(node);
        } else if (key != "#") {
            throw validation_error("invalid top level element with key = " + key);
        }
        // Every key and data string at both levels is checked, so no value can split the written
        // file into extra lines.
        CheckLayout(key, node.data());
        for (auto const& [childKey, child] : node)
            CheckLayout(childKey, child.data());
    }
}

void WriteInterfaces(std::ostream& stream, ptree const& tree)
{
    for (auto const& [key, node] : tree) {
        if (key == "#") {
            stream << "# " << node.data() << '\n';
        } else if (key == "iface") {
            Detail::WriteIface(stream, node);
            // Each iface and mapping stanza is followed by a blank line, which the reader skips
            // again.
            stream << '\n';
        } else if (key == "mapping") {
            Detail::WriteMapping(stream, node);
            stream << '\n';
        } else {
            stream << key << ' ' << node.data() << '\n';
        }
    }
}

InterfacesParser::InterfacesParser(boost::filesystem::path const& path, std::set<std::string> names)
    : names_(std::move(names))
{
    std::ifstream file(path.string());
    if (file.is_open())
        tree_ = ReadInterfaces(file);
    // Read as empty, a file that is there would lose every stanza to a commit.
    namespace fs = boost::filesystem;
    boost::system::error_code error;
    // A file that opened but failed mid-read, or one that is present but cannot be opened, is
    // recorded; a missing file just leaves an empty tree.
    if (file.bad() || (!file.is_open() && fs::status(path, error).type() != fs::file_not_found))
        unreadable_ = path;
}

InterfacesParser::InterfacesParser(std::istream& stream, std::set<std::string> names)
    : tree_(ReadInterfaces(stream)), names_(std::move(names))
{
}

std::vector<NetworkInterface> InterfacesParser::GetInterfaces() const
{
    std::vector<NetworkInterface> result;
    for (auto const& [key, node] : tree_) {
        if (key != "iface")
            continue;
        NetworkInterface record;
        record.name = ChildValue(node, "name");
        record.key = record.name;
        auto const mtu = WholeInteger(ChildValue(node, "mtu"));
        record.mtu = mtu.value_or(1500);

        auto const family = ChildValue(node, "family");
        // The family is compared as a whole string, so 'inet6', 'inet manual' and 'inet loopback'
        // stanzas give no record.
        if (family == "inet static") {
            record.ipv4.address = OptionAddress(node, "address");
            record.ipv4.netmask = OptionAddress(node, "netmask");
            record.ipv4.gateway = OptionAddress(node, "gateway");
        } else if (family == "inet dhcp") {
            record.ipv4.dhcp = true;
            // Without an 'mtu' option a DHCP stanza takes its MTU from its post-up command, or
            // else from a default command that reads as 1500.
            if (!mtu) {
                auto const postUp = node.get_child_optional(ptree::path_type("post-up", '\0'));
                record.mtu = MtuOfPostUp(postUp ? postUp->data() : fmt::format("ifconfig {} mtu 1500", "eth0"));
            }
        } else {
            continue;
        }

        for (auto const& [topKey, top] : tree_) {
            // Connected means there is an 'auto' line whose whole text is the name.
            if (topKey == "auto" && top.data() == record.name) {
                record.connected = true;
                break;
            }
        }
        // The filter is applied after the record is built; an empty filter keeps every record.
        if (!names_.empty() && !names_.contains(record.name))
            continue;
        result.push_back(std::move(record));
    }
    return result;
}

void InterfacesParser::Erase(std::string const& key, std::string const& name, std::string const& family)
{
    for (auto it = tree_.begin(); it != tree_.end(); ++it) {
        if (it->first != key)
            continue;
        auto const& node = it->second;
        // A node matches by its data ('auto eth0') or its 'name' child (an iface stanza); with
        // family 'inet', 'iface eth0 inet static' is removed but 'iface eth0 inet6 auto' is kept.
        if (node.data() != name && ChildValue(node, "name") != name)
            continue;
        bool const hasFamily = node.get_child_optional(ptree::path_type("family", '\0')).has_value();
        if (!family.empty() && hasFamily && FamilyWord(node) != family)
            continue;
        // Only the first match is removed; erasing invalidates the iterator, so the loop returns
        // at once.
        tree_.erase(it);
        return;
    }
}

void InterfacesParser::SetInterface(NetworkInterface const& iface)
{
    if (!Detail::IsValidInterfaceName(iface.name))
        throw validation_error("invalid interface name (" + iface.name + ")");

    // The IPv4 stanza and the interface's auto and allow-hotplug lines go; an inet6 stanza stays.
    Erase("iface", iface.name, "inet");
    Erase("auto", iface.name);
    Erase("allow-hotplug", iface.name);

    ptree body;
    body.push_back({"name", ptree(iface.name)});
    if (iface.ipv4.dhcp) {
        body.push_back({"family", ptree("inet dhcp")});
        // A DHCP stanza keeps its MTU in a post-up command: eth0 with MTU 1400 gives 'ifconfig
        // eth0 mtu 1400', which GetInterfaces reads back as 1400.
        body.push_back({"post-up", ptree(fmt::format("ifconfig {} mtu {}", iface.name, iface.mtu))});
    } else {
        body.push_back({"family", ptree("inet static")});
        body.push_back({"address", ptree(iface.ipv4.address.ToString())});
        body.push_back({"netmask", ptree(iface.ipv4.netmask.ToString())});
        auto const gateway = iface.ipv4.gateway.ToString();
        // A blank gateway writes no gateway line, which GetInterfaces reads back as blank.
        if (gateway != "0.0.0.0")
            body.push_back({"gateway", ptree(gateway)});
        body.push_back({"mtu", ptree(std::to_string(iface.mtu))});
    }

    // New lines go to the end of the tree, allow-hotplug and auto before the iface stanza they
    // refer to.
    if (iface.ipv4.dhcp)
        tree_.push_back({"allow-hotplug", ptree(iface.name)});
    if (iface.connected)
        tree_.push_back({"auto", ptree(iface.name)});
    tree_.push_back({"iface", std::move(body)});
}

std::string InterfacesParser::Text() const
{
    // No text is produced when the file existed but could not be read, since this tree would
    // replace every stanza it held.
    if (!unreadable_.empty())
        throw file_open_error("Could not read file: " + unreadable_.string() + " - nothing written");
    ValidateInterfaces(tree_);
    std::ostringstream text;
    WriteInterfaces(text, tree_);
    return text.str();
}

void InterfacesParser::Commit(boost::filesystem::path const& path) const
{
    // The text is built before ReplaceFile is called, so a refusal or a validation error leaves
    // the file untouched.
    Detail::ReplaceFile(path, Text(), Detail::kPublicFileMode);
}

} // namespace Halvoran::PlatformConfiguration

// Reader, validator and writer of the /etc/network/interfaces format.
//
// The file becomes an ordered Boost.PropertyTree: top-level children "#"
// (comments), "iface" (children "name", "family", then options and comments),
// "mapping" (child "pattern", then options and comments), and any other
// stanza as key and value. Writing normalises the layout: four-space
// indentation, one space between key and value, "# " before comment text,
// one empty line after each "iface" and "mapping" stanza.
//
// Nothing here takes a lock; an InterfacesParser belongs to one thread at a
// time, and callers serialise commits of one path.
#pragma once

#include <halvoran/platformconfiguration/NetworkTypes.h>

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/regex.hpp>

#include <istream>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Halvoran::PlatformConfiguration {

class parse_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class validation_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the whole stream. Throws parse_error "unexpected syntax" or
// "string is not a key value pair (<text>)", after rewinding the stream to
// where reading began.
boost::property_tree::ptree ReadInterfaces(std::istream& stream);

// Throws validation_error for a top-level key the format does not know, an
// "iface" without name or family, with white space in its name or with
// nested children, a "mapping" without pattern or with nested children, and
// for any key or value that would break the line layout (a line break, or a
// key that is empty or holds white space).
void ValidateInterfaces(boost::property_tree::ptree const& tree);

// Throws boost::property_tree::ptree_bad_path when an "iface" lacks "name" or
// "family" or a "mapping" lacks "pattern".
void WriteInterfaces(std::ostream& stream, boost::property_tree::ptree const& tree);

class InterfacesParser {
public:
    // A missing file gives an empty tree, and so does one that is there but
    // cannot be opened or read, which no commit may then replace; a
    // malformed one throws parse_error. `names` limits what GetInterfaces
    // reports (empty: all).
    InterfacesParser(boost::filesystem::path const& path, std::set<std::string> names);
    InterfacesParser(std::istream& stream, std::set<std::string> names);

    // The "inet static" and "inet dhcp" interfaces, in file order. An address
    // option that is no address throws boost::system::system_error.
    std::vector<NetworkInterface> GetInterfaces() const;

    // Removes the first top-level `key` element whose value is `name` or
    // whose "name" child is `name`; with a `family` ("inet", "inet6"), an
    // element that has a family must be of that one.
    void Erase(std::string const& key, std::string const& name, std::string const& family = {});

    // Replaces the interface's "inet" stanza and its "auto" and
    // "allow-hotplug" lines by new ones at the end of the tree; stanzas of
    // other families stay. Throws validation_error for a name that is unsafe
    // to write (Detail::IsValidInterfaceName).
    void SetInterface(NetworkInterface const& iface);

    // The text Commit writes, after the same checks: file_open_error when the
    // tree comes from a file that could not be read, validation_error.
    std::string Text() const;

    // Validates the tree and replaces `path` by its text through a temporary
    // file in the same folder that is read back before it is renamed over
    // the target. Throws file_open_error "Could not read file: <source> -
    // nothing written" when the tree comes from a file that could not be
    // read, validation_error (nothing written), file_create_error, or the
    // errors of FileVerify and FileRename.
    void Commit(boost::filesystem::path const& path) const;

private:
    boost::property_tree::ptree tree_;
    std::set<std::string> names_;
    // The source file when it is there but could not be read.
    boost::filesystem::path unreadable_;
};

namespace Detail {

// A bookmark in an input stream that rewinds the stream when it goes out of
// scope, unless cancelled. Taken on a stream not in a good state it never
// rewinds.
class RestorePoint {
public:
    explicit RestorePoint(std::istream& stream);
    RestorePoint(RestorePoint&& other) noexcept;
    RestorePoint& operator=(RestorePoint&& other) noexcept;
    RestorePoint(RestorePoint const&) = delete;
    RestorePoint& operator=(RestorePoint const&) = delete;
    ~RestorePoint();

    void cancel() { position_ = std::istream::pos_type(-1); }
    void swap(RestorePoint& other) noexcept;

private:
    std::istream* stream_;
    std::istream::pos_type position_;
    std::ios_base::iostate state_;
};

// The option and comment lines after a stanza line, up to the next stanza;
// leaves the stream just after the last option line.
boost::property_tree::ptree ReadIfaceOrMapping(std::istream& stream, boost::regex const& stanza,
                                               boost::regex const& comment, boost::regex const& blank);
std::pair<std::string, std::string> SplitKeyValue(std::string const& line);
std::string TrimComment(std::string const& line);
void ValidateIface(boost::property_tree::ptree const& node);
void ValidateMapping(boost::property_tree::ptree const& node);
void WriteIface(std::ostream& stream, boost::property_tree::ptree const& node);
void WriteMapping(std::ostream& stream, boost::property_tree::ptree const& node);

} // namespace Detail

} // namespace Halvoran::PlatformConfiguration

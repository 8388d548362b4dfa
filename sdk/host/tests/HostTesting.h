// Helpers of the host tests: stand-in programs and the ifupdown peer.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host_testing {

// Writes an executable shell script.
void WriteScript(std::filesystem::path const& path, std::string const& body);

// Runs a shell command line, returns its standard output; the exit status
// goes to *status when given.
std::string Run(std::string const& command, int* status = nullptr);

// The path of Debian's ifquery, or empty when it is not installed.
std::string IfqueryPath();

// Checks `file` with ifquery: every "auto" and "allow-hotplug" interface it
// lists and every option of each named interface ("post-up" is ifquery's
// "up") must be what `autoNames`, `hotplugNames` and `options` say.
struct ExpectedInterface {
    std::string name;
    std::vector<std::pair<std::string, std::string>> options;
};
void ExpectIfqueryReads(std::filesystem::path const& file, std::vector<std::string> const& autoNames,
                        std::vector<std::string> const& hotplugNames,
                        std::vector<ExpectedInterface> const& interfaces);

} // namespace host_testing

// Rotating log files for the log service, as a Boost.Log sink backend.
//
// Files are named "QzLog_%Y-%m-%d_%H-%M-%S.log" after the local time they are
// opened at; an existing file of that name is continued while the next record
// fits.
// Boost's own file backend re-opens a full file of the current second again and
// again, spinning until the clock moves on; here a full name gets a counter
// ("..._1.log") instead. Before a record would fill the current file, it is
// closed and the oldest log files are deleted while all of them together exceed
// the total limit. Not thread-safe: the sink frontend serialises it.
#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>

#include <cstdint>
#include <fstream>
#include <string>

namespace Halvoran::Application::Core::Detail {

class LogFileBackend
    : public boost::log::sinks::basic_formatted_sink_backend<char, boost::log::sinks::synchronized_feeding> {
public:
    LogFileBackend(boost::filesystem::path directory, std::uintmax_t rotationSize, std::uintmax_t totalSize);
    ~LogFileBackend();

    void consume(boost::log::record_view const& record, string_type const& message);
    void flush();
    // Closes the current file and prunes, as a rotation does.
    void Close();

    static bool IsLogFileName(std::string const& fileName);

private:
    void Open(std::uintmax_t nextRecord);
    void Rotate();
    void Prune() const;

    boost::filesystem::path directory_;
    std::uintmax_t rotationSize_;
    std::uintmax_t totalSize_;
    std::ofstream file_;
    std::uintmax_t written_ = 0;
};

} // namespace Halvoran::Application::Core::Detail

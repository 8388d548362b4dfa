// A small program the tests run in a fresh process with an environment of
// their choosing: QOR_LOGGING_LEVELS is read once while the library loads and
// QOR_LOGGING_PATH on the first record, so each case needs its own process.
//
//   levels <name>...        each name's levels (or "absent") and the defaults
//   defaults                the levels new loggers get after SetDefaultLevels
//   log                     one error record through the default outputter
//   scope <level>           one ScopeTimer at that level
//   banner <dir1> <dir2>    one line each through two disk outputters
//   crash <dir>             a flushed record, then an abort
#include "qor/logging/Logger.h"
#include "qor/logging/ScopeTimer.h"
#include "qor/logging/outputter/Disk.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

using qor::logging::Level;
using qor::logging::Levels;
using qor::logging::Logger;

namespace {

std::string ReadFile(std::string const& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int PrintLevels(int argc, char** argv)
{
    for (int i = 2; i < argc; ++i) {
        std::cout << argv[i] << ' ';
        if (Logger::Exists(argv[i]))
            std::cout << Logger::GetLevels(argv[i]) << '\n';
        else
            std::cout << "absent\n";
    }
    std::cout << "default " << Logger::GetDefaultLevels() << '\n';
    std::cout << "new " << Logger("probe.new").GetLevels() << '\n';
    return 0;
}

int Defaults()
{
    std::cout << "unset " << Logger("probe.a").GetLevels() << '\n';
    Logger::SetDefaultLevels(Level::Default);
    std::cout << "default " << Logger("probe.b").GetLevels() << '\n';
    Logger::SetDefaultLevels(Level::Info | Level::Error);
    std::cout << "info-error " << Logger("probe.c").GetLevels() << '\n';
    Logger::SetDefaultLevels(Level::All);
    std::cout << "all " << Logger("probe.d").GetLevels() << '\n';
    return 0;
}

int Crash(std::string const& dir)
{
    qor::logging::outputter::Disk disk(dir, 2, 1 << 20);
    disk(std::make_unique<std::string>("buffered"), false);
    disk(std::make_unique<std::string>("flushed"), true);
    // Abort only once the flush has reached the file, as a crash after it would.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadFile(dir + "/log_0.txt").find("flushed") == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            return 2;
        std::this_thread::yield();
    }
    std::abort();
}

} // namespace

int main(int argc, char** argv)
{
    std::string const command = argc > 1 ? argv[1] : "";
    if (command == "levels")
        return PrintLevels(argc, argv);
    if (command == "defaults")
        return Defaults();
    if (command == "log") {
        Logger("probe", Level::All).Log(Level::Error, "hello %0%", "world");
        return 0;
    }
    if (command == "scope" && argc == 3) {
        qor::logging::ScopeTimer timer("load", qor::type::FromString<Level>(argv[2]));
        return 0;
    }
    if (command == "banner" && argc == 4) {
        {
            // Gone, and so written, before the second one starts.
            qor::logging::outputter::Disk first(argv[2], 2, 1000);
            first(std::make_unique<std::string>("one"), false);
        }
        qor::logging::outputter::Disk second(argv[3], 2, 1000);
        second(std::make_unique<std::string>("two"), false);
        return 0;
    }
    if (command == "crash" && argc == 3)
        return Crash(argv[2]);
    std::cerr << "unknown command\n";
    return 64;
}

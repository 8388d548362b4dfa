// Runs data-folder steps in a fresh process, so that each case sees the
// once-per-process caches before their first use. Each argument is one step;
// each step prints one line.
//   data              data=<GetDataFolder()>
//   user              user=<GetUserDataDirectory()> or user!system_error
//   appdata           appdata=<…> or appdata!system_error:<code>
//   set=<folder>      SetDataFolder(folder)
//   env=<NAME>        NAME=<value> or NAME!unset
//   putenv=<N>=<v>    setenv(N, v)
//   uid=<n>           setuid(n): a user without a password entry
#include "qor/system/DataFolder.h"
#include "qor/system/Environment.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <system_error>

#include <unistd.h>

int main(int argc, char** argv)
{
    namespace env = qor::system::environment;
    for (int i = 1; i < argc; ++i) {
        std::string const step = argv[i];
        auto const value = step.substr(step.find('=') + 1);
        if (step == "data") {
            std::cout << "data=" << qor::system::GetDataFolder().string() << '\n';
        } else if (step == "user") {
            try {
                auto const directory = qor::system::GetUserDataDirectory();
                std::cout << "user=" << directory.string() << '\n';
            } catch (std::system_error const&) {
                std::cout << "user!system_error\n";
            }
        } else if (step == "appdata") {
            try {
                auto const directory = env::GetUserAppdataDirectory();
                std::cout << "appdata=" << directory << '\n';
            } catch (std::system_error const& error) {
                std::cout << "appdata!system_error:" << error.code().value() << '\n';
            }
        } else if (step.starts_with("set=")) {
            qor::system::SetDataFolder(value);
        } else if (step.starts_with("env=")) {
            if (env::IsSet(value.c_str()))
                std::cout << value << '=' << env::Get(value.c_str()) << '\n';
            else
                std::cout << value << "!unset\n";
        } else if (step.starts_with("putenv=")) {
            auto const equals = value.find('=');
            env::Set(value.substr(0, equals).c_str(), value.substr(equals + 1).c_str(), env::Overwrite::Replace);
        } else if (step.starts_with("uid=")) {
            if (::setuid(static_cast<uid_t>(std::stoul(value))) != 0)
                return 2;
        } else {
            std::cerr << "unknown step " << step << '\n';
            return 3;
        }
    }
    return 0;
}

/*
 * Thin wrappers over the process environment and the user database that turn missing variables and
 * failed calls into exceptions naming the variable or the lookup.
 */
#include "qor/system/Environment.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace qor::system::environment {

std::string Get(char const* name)
{
    // Throws rather than returning an empty text, so a variable set to an empty value stays
    // distinct from one that is not set.
    char const* value = std::getenv(name);
    if (!value)
        throw std::invalid_argument(std::string("The variable did not exist in the environment: ") + name);
    return value;
}

std::string Get(char const* name, char const* fallback)
{
    char const* value = std::getenv(name);
    // The fallback is turned into the returned std::string when the variable is unset, so it must
    // then point to a valid C string.
    return value ? value : fallback;
}

bool IsSet(char const* name)
{
    return std::getenv(name) != nullptr;
}

void Set(char const* name, char const* value, Overwrite overwrite)
{
    // Cleared first so that a stale code from an earlier call is not carried into the thrown
    // error.
    errno = 0;
    if (::setenv(name, value, static_cast<int>(overwrite)) != 0)
        throw std::system_error(errno, std::system_category(),
                                std::string("Failed to set the enviroment: ") + name + "=" + value);
}

void Unset(char const* name)
{
    errno = 0;
    if (::unsetenv(name) != 0)
        throw std::system_error(errno, std::system_category(), std::string("Failed to unset the enviroment: ") + name);
}

std::string GetUserAppdataDirectory()
{
    errno = 0;
    passwd const* entry = ::getpwuid(::getuid());
    if (!entry || !entry->pw_dir) {
        // A missing entry leaves errno at 0; name it rather than report "Success".
        int const error = errno != 0 ? errno : ENOENT;
        throw std::system_error(error, std::system_category(), "Failed to find the home directory of the user");
    }
    // getpwuid hands back shared static storage, so the home directory text is copied into the
    // result before anything else can overwrite it.
    return std::string(entry->pw_dir) + "/.config";
}

} // namespace qor::system::environment

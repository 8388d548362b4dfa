// The default outputter is chosen from QOR_LOGGING_PATH on its first use.
// ctest sets it; a test binary started by hand must not log into the data
// folder of the user who runs it either, so standard error is the default.
#include <cstdlib>

namespace {

[[maybe_unused]] bool const kOutputToStandardError = [] {
    ::setenv("QOR_LOGGING_PATH", ":sys:", 0);
    return true;
}();

} // namespace

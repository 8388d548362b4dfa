// The boot-environment texts: fw_printenv's output and the emulated store's
// file. What the emulated store reads must save and read back unchanged.
#include <halvoran/environment/EnvironmentManager.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    namespace env = Halvoran::Environment;
    std::string const text(reinterpret_cast<char const*>(data), size);
    try {
        std::istringstream in(text);
        env::ParseEnv(in);
    } catch (std::runtime_error const&) {
    }
    env::Values values;
    try {
        std::istringstream in(text);
        values = env::LoadEmulatedEnv(in);
    } catch (std::runtime_error const&) {
        return 0;
    }
    std::ostringstream out;
    env::SaveEmulatedEnv(values, out);
    std::istringstream back(out.str());
    if (env::LoadEmulatedEnv(back) != values)
        __builtin_trap();
    return 0;
}

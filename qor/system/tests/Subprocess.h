// Runs a program with exactly the given environment and collects its output.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct Outcome {
    int status = -1; // exit code, or -1 when the program did not exit normally
    std::string output;
};

Outcome Run(std::string const& program, std::vector<std::string> const& arguments,
            std::vector<std::string> const& environment);

} // namespace testing_support

/*
 * Runs Python's json module in a child process as a second reader of JSON text. It returns the
 * text compactly rewritten with sorted keys, or a refusal carrying Python's error output.
 */
#include "JsonPeer.h"

#include "testing/Subprocess.h"

#include <gtest/gtest.h>

namespace rest_testing {

namespace {

// Strict: invalid UTF-8 and the non-standard constants NaN and Infinity are
// refused.
constexpr char script[] = R"(
import json, os, sys
def refuse(name):
    raise ValueError('non-standard constant ' + name)
text = os.fsencode(sys.argv[1]).decode('utf-8')
value = json.loads(text, parse_constant=refuse)
sys.stdout.write(json.dumps(value, sort_keys=True, separators=(',', ':'), ensure_ascii=False))
)";

} // namespace

std::string PythonReserialised(std::string const& text)
{
    // The JSON goes as one argument; PYTHONIOENCODING makes the child write UTF-8.
    auto const result = testing_support::RunProcess(PYTHON3_EXECUTABLE, {"-c", script, text}, {"PYTHONIOENCODING=utf-8"});
    if (result.exit_code != 0)
        return "(refused: " + result.err + ")";
    return result.out;
}

void ExpectPeerReadsBack(nlohmann::json const& value)
{
    // nlohmann dump() is compact and orders object keys, so it can match Python's rewrite exactly.
    auto const text = value.dump();
    EXPECT_EQ(PythonReserialised(text), text);
}

} // namespace rest_testing

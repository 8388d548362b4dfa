// A C++ consumer of the runtime's type library (whose headers bring in the
// hash library) and of the SDK.
#include <halvoran/sdk/Sdk.h>
#include <qor/type/Event.h>

#include <sstream>
#include <string>

int main()
{
    std::ostringstream printed;
    printed << qor::type::Event(qor::hash::MurmurThree32::MakeData(boost::string_view("abc")));
    bool const ok = printed.str() == R"({"typename":3682445042})"
        && Halvoran::SDK::DefaultPlaybackOptions().endTime == Halvoran::SDK::MAX_TIME
        && std::string(Halvoran::SDK::GetLastErrorMessage()).empty();
    return ok ? 0 : 1;
}

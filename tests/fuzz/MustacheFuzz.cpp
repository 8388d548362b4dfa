// Mustache rendering of templates from outside: the input is a template and
// up to three partials ("p0", "p1", "p2"), separated by NUL bytes, rendered
// with a small fixed context.
#include <qor/templating/Render.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const input(reinterpret_cast<char const*>(data), size);
    std::string text;
    qor::templating::Partials partials;
    std::size_t begin = 0;
    for (int part = 0; part < 4; ++part) {
        auto const end = part == 3 ? input.size() : std::min(input.find('\0', begin), input.size());
        auto piece = input.substr(begin, end - begin);
        if (part == 0)
            text = std::move(piece);
        else
            partials["p" + std::to_string(part - 1)] = std::move(piece);
        if (end == input.size())
            break;
        begin = end + 1;
    }
    static mstch::map const context{
        {"name", std::string("World")},
        {"n", 3},
        {"flag", true},
        {"empty", mstch::array{}},
        {"items", mstch::array{mstch::map{{"name", std::string("a")}, {"items", mstch::array{}}},
                               mstch::map{{"name", std::string("b")}}}},
        {"nested", mstch::map{{"deeper", mstch::map{{"value", 1.5}}}}},
    };
    try {
        qor::templating::Render(text, context, partials);
    } catch (std::exception const&) {
        // mstch's own errors for malformed templates, and the partial depth limit.
    }
    return 0;
}

// cereal's JSON archives with the parser's failed checks reported as
// cereal::ParseError through cereal::archive::ThrowJsonParseError.
//
// Include this header in place of <cereal/archives/json.hpp>, and before any
// other header that includes it: the parser's check hook is a macro, fixed by
// the first inclusion.
#pragma once

#include <qor/serialize/ParseError.h>

#if defined(CEREAL_ARCHIVES_JSON_HPP_) && !defined(QOR_SERIALIZE_JSON_ARCHIVE_CONFIGURED)
#error "include <qor/serialize/JsonArchive.h> before <cereal/archives/json.hpp>"
#endif
#define QOR_SERIALIZE_JSON_ARCHIVE_CONFIGURED

#ifndef RAPIDJSON_ASSERT_THROWS
#define RAPIDJSON_ASSERT_THROWS
#endif
#ifdef RAPIDJSON_ASSERT
#undef RAPIDJSON_ASSERT
#endif
#define RAPIDJSON_ASSERT(x)                                  \
    do {                                                     \
        if (!(x))                                            \
            ::cereal::archive::ThrowJsonParseError(#x);      \
    } while (false)

// The iterative parser keeps its nesting on the heap: deep input from outside
// cannot exhaust the stack while the input archive is being built. The other
// flags are cereal's own defaults.
#ifndef RAPIDJSON_PARSE_DEFAULT_FLAGS
#define RAPIDJSON_PARSE_DEFAULT_FLAGS kParseFullPrecisionFlag | kParseNanAndInfFlag | kParseIterativeFlag
#endif

#include <cereal/archives/json.hpp>

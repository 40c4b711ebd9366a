// The one JSON reader behind every file the game reads: it refuses, never throws, and
// its messages name the place and quote little.

#include "platform/json_text.h"

#include <gtest/gtest.h>

using namespace nk;

namespace {

// The text is a std::string so that a case can build millions of characters or hold raw bytes. The
// whole message is compared, including file name and position, so rewording one in the reader
// means changing it here.
struct BadText {
    const char* what;
    std::string text;
    std::string line;
};

TEST(JsonTextTest, BadTextIsOneShortLine) {
    // Line and column count from 1 and point at the offending byte: in {"x": 1e999} the number
    // starts at the seventh. Input that ends too early is reported one past its last byte, so
    // 3000002 bytes give column 3000003. In the nested case 8 bytes of key and 63 brackets put the
    // brace that opens level 65 at column 72; counting the brackets inside the key would stop it
    // sooner.
    const BadText cases[] = {
        {"beyond a double", R"({"x": 1e999})", "f.json:1:7: invalid JSON: number out of range: \"1e999\""},
        {"below a double", "[\n -1e400]", "f.json:2:2: invalid JSON: number out of range: \"-1e400\""},
        {"a bad literal names its word and what was wanted", R"({"a": tru})",
         "f.json:1:7: invalid JSON: invalid literal \"tru\"; expected a string, a number, an object, an array, "
         "true, false or null"},
        {"a literal wrong in its middle", "[1,\n  trxe]",
         "f.json:2:3: invalid JSON: invalid literal \"trxe\"; expected a string, a number, an object, an array, "
         "true, false or null"},
        {"a literal cut by the end", "[nul",
         "f.json:1:2: invalid JSON: invalid literal \"nul\"; expected a string, a number, an object, an array, "
         "true, false or null"},
        {"a bare word", R"({"a": yes})",
         "f.json:1:7: invalid JSON: invalid literal \"yes\"; expected a string, a number, an object, an array, "
         "true, false or null"},
        {"a bad escape", R"(["a\q"])",
         "f.json:1:5: invalid JSON: invalid string: forbidden character after a backslash; expected one of: quote, "
         "backslash, slash, b, f, n, r, t, u"},
        {"the parser's reason and expectation kept", R"({"a" 1})",
         "f.json:1:6: invalid JSON: syntax error while parsing object separator - unexpected number literal; "
         "expected ':'"},
        {"raw bytes escaped", "{\"a\": \"\xff\xfe\"}",
         "f.json:1:8: invalid JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 byte at "
         "\"\\\"\\xff\""},
        {"a huge value cut short", "[\"" + std::string(3'000'000, 'a'),
         "f.json:1:3000003: invalid JSON: syntax error while parsing value - invalid string: missing closing quote "
         "at \"\\\"aaaaaaaaaaaaaaaaaaaaaaa...\""},
        {"too deep", std::string(100'000, '['), "f.json:1:65: invalid JSON: nested deeper than 64 levels"},
        {"too deep inside objects, brackets in strings not counted",
         "{\"[[[\": " + std::string(63, '[') + "{\"a\": 1}" + std::string(63, ']') + "}",
         "f.json:1:72: invalid JSON: nested deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_json_text(c.text, "f.json", error)) << c.what;
        EXPECT_EQ(error, c.line) << c.what;
    }
}

// The library's own parse serves as the reference, so a limit or check added to the reader must
// not change what valid text means.
TEST(JsonTextTest, ReadsWhatTheLibraryReads) {
    const std::string text =
        R"({"a": [1, -2, 3.5, "x", null, true, {"b": {}}], "c": {"d": [[]]}, "e": 18446744073709551615})";
    std::string error;
    const auto j = parse_json_text(text, "f.json", error);
    ASSERT_TRUE(j) << error;
    EXPECT_EQ(*j, nlohmann::json::parse(text));
    // 18446744073709551615 is the largest unsigned 64-bit value; a signed integer cannot hold it
    // and a double would round it.
    EXPECT_TRUE((*j)["e"].is_number_unsigned());
    // The depth limit is inclusive: 64 levels pass here, while the 65th bracket is refused above.
    ASSERT_TRUE(parse_json_text(std::string(64, '[') + std::string(64, ']'), "f.json", error)) << error;
}

TEST(JsonTextTest, SizeLimit) {
    std::string error;
    // The text is valid and 9 bytes long, so only the limit of 8 bytes can refuse it.
    EXPECT_FALSE(parse_json_text("[1, 2, 3]", "f.json", error, JsonLimits{64, 8}));
    EXPECT_EQ(error, "f.json: too large: 9 bytes, at most 8");
}

}  // namespace

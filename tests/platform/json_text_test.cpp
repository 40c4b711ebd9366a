// The one JSON reader behind every file the game reads: it refuses, never throws, and
// its messages name the place and quote little.

#include "platform/json_text.h"

#include <gtest/gtest.h>

using namespace nk;

namespace {

struct BadText {
    const char* what;
    std::string text;
    std::string line;
};

TEST(JsonTextTest, BadTextIsOneShortLine) {
    const BadText cases[] = {
        {"beyond a double", R"({"x": 1e999})", "f.json:1:7: invalid JSON: number out of range: \"1e999\""},
        {"below a double", "[\n -1e400]", "f.json:2:2: invalid JSON: number out of range: \"-1e400\""},
        {"the parser's reason kept", R"({"a": tru})",
         "f.json:1:10: invalid JSON: syntax error while parsing value - invalid literal at \"\\\"a\\\": tru}\""},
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

TEST(JsonTextTest, ReadsWhatTheLibraryReads) {
    const std::string text =
        R"({"a": [1, -2, 3.5, "x", null, true, {"b": {}}], "c": {"d": [[]]}, "e": 18446744073709551615})";
    std::string error;
    const auto j = parse_json_text(text, "f.json", error);
    ASSERT_TRUE(j) << error;
    EXPECT_EQ(*j, nlohmann::json::parse(text));
    EXPECT_TRUE((*j)["e"].is_number_unsigned());
    ASSERT_TRUE(parse_json_text(std::string(64, '[') + std::string(64, ']'), "f.json", error)) << error;
}

TEST(JsonTextTest, SizeLimit) {
    std::string error;
    EXPECT_FALSE(parse_json_text("[1, 2, 3]", "f.json", error, JsonLimits{64, 8}));
    EXPECT_EQ(error, "f.json: too large: 9 bytes, at most 8");
}

}  // namespace

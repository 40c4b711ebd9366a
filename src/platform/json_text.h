#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nk {

// Bounds on any JSON the game reads. Real files stay far below them (the deepest shipped
// file nests 12 levels); past them a file is refused before it can exhaust the stack of
// anything that walks it recursively, such as the serializer behind a message.
struct JsonLimits {
    std::size_t max_depth = 64;
    std::size_t max_bytes = 16u << 20;
};

// Parses `text`, the contents of the file shown as `display`. On failure returns nothing and
// sets `error` to one line, "DISPLAY:LINE:COLUMN: invalid JSON: what was wrong", quoting at
// most a short, escaped excerpt of the input. Never throws.
std::optional<nlohmann::json> parse_json_text(std::string_view text, const std::string& display, std::string& error,
                                              const JsonLimits& limits = {});

// At most `max` bytes of `raw` for a message, control and non-ASCII bytes as \xNN and quotes
// escaped, with "..." where it was cut.
std::string escaped_excerpt(std::string_view raw, std::size_t max = 24);

}  // namespace nk

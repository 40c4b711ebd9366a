#include "platform/json_text.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace nk {

using nlohmann::json;

namespace {

// Builds the document from the parser's events. The library's own builder throws on an
// error; this one keeps the parser's position and reason so the message can name them.
class Builder {
public:
    Builder(json& root, std::size_t max_depth) : m_root(root), m_max_depth(max_depth) {}

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(json::number_integer_t v) { return put(v); }
    bool number_unsigned(json::number_unsigned_t v) { return put(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return put(v); }
    bool string(json::string_t& v) { return put(std::move(v)); }
    bool binary(json::binary_t& v) { return put(json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& k) {
        m_slot = &(*m_open.back())[k];
        return true;
    }
    bool parse_error(std::size_t position, const std::string& last_token, const nlohmann::detail::exception& ex) {
        m_failed = true;
        m_position = position;
        m_token = last_token;
        m_what = ex.what();
        m_overflow = ex.id == 406;
        return false;
    }

    bool too_deep() const { return m_too_deep; }
    bool failed() const { return m_failed; }
    std::size_t position() const { return m_position; }
    const std::string& token() const { return m_token; }
    const std::string& what() const { return m_what; }
    bool overflow() const { return m_overflow; }

private:
    template <class V>
    json* place(V&& v) {
        if (m_open.empty()) {
            m_root = json(std::forward<V>(v));
            return &m_root;
        }
        json& top = *m_open.back();
        if (top.is_array()) {
            top.push_back(json(std::forward<V>(v)));
            return &top.back();
        }
        *m_slot = json(std::forward<V>(v));
        return m_slot;
    }
    template <class V>
    bool put(V&& v) {
        place(std::forward<V>(v));
        return true;
    }
    bool open(json&& container) {
        if (m_open.size() >= m_max_depth) {
            m_too_deep = true;
            return false;
        }
        m_open.push_back(place(std::move(container)));
        return true;
    }
    bool close() {
        m_open.pop_back();
        return true;
    }

    json& m_root;
    std::size_t m_max_depth;
    std::vector<json*> m_open;  // each points into its parent, which is not touched while it is open
    json* m_slot = nullptr;
    bool m_too_deep = false;
    bool m_failed = false;
    bool m_overflow = false;
    std::size_t m_position = 0;
    std::string m_token;
    std::string m_what;
};

// Byte offset of the first bracket that opens a level deeper than `max_depth`.
std::size_t first_too_deep(std::string_view text, std::size_t max_depth) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return 0;
}

std::string line_and_column(std::string_view text, std::size_t at) {
    at = std::min(at, text.size());
    const long line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
    const std::size_t nl = text.rfind('\n', at ? at - 1 : 0);
    const std::size_t col = nl == std::string::npos || at == 0 ? at + 1 : at - nl;
    return std::to_string(line) + ":" + std::to_string(col);
}

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The bad word around the character the lexer stopped at (`tru` of `tru}`, `nul` at the end).
std::size_t word_start(std::string_view text, std::size_t stopped) {
    std::size_t at = std::min(stopped, text.size());
    if (at == text.size() || !word_char(text[at])) {
        if (at > 0 && word_char(text[at - 1]))
            --at;
        else
            return at;
    }
    while (at > 0 && word_char(text[at - 1])) --at;
    return at;
}
std::string_view word_at(std::string_view text, std::size_t start) {
    std::size_t end = start;
    while (end < text.size() && end - start < 40 && word_char(text[end])) ++end;
    return text.substr(start, end - start);
}

constexpr const char* kValueExpected = "expected a string, a number, an object, an array, true, false or null";

// The library's reason without its tag and position, and with its echo of the input
// replaced by a short escaped excerpt. `stopped` is where the lexer stopped in `text`.
std::string reason(const Builder& b, std::string_view text, std::size_t stopped) {
    if (b.overflow()) return "number out of range: \"" + escaped_excerpt(b.token()) + "\"";
    std::string s = b.what();
    // The library names the bad literal but not the word nor what it wanted there.
    if (s.find("- invalid literal;") != std::string::npos) {
        const std::string_view word = word_at(text, word_start(text, stopped));
        return "invalid literal \"" + escaped_excerpt(word) + "\"; " + kValueExpected;
    }
    if (s.find("forbidden character after backslash") != std::string::npos)
        return "invalid string: forbidden character after a backslash; expected one of: quote, backslash, "
               "slash, b, f, n, r, t, u";
    if (const auto tag = s.find("] "); s.rfind("[json.exception", 0) == 0 && tag != std::string::npos)
        s.erase(0, tag + 2);
    if (const auto at = s.find(": "); s.rfind("parse error", 0) == 0 && at != std::string::npos) s.erase(0, at + 2);
    const auto echo = s.find("; last read: ");
    if (echo == std::string::npos) return escaped_excerpt(s, 200);
    std::string rest = s.substr(echo);
    s.erase(echo);
    // The echo is the token read so far; "; expected ..." may follow it.
    std::string expected;
    if (const auto e = rest.rfind("'; expected "); e != std::string::npos) expected = rest.substr(e + 1);
    return escaped_excerpt(s, 200) + " at \"" + escaped_excerpt(b.token()) + "\"" + escaped_excerpt(expected, 200);
}

}  // namespace

std::string escaped_excerpt(std::string_view raw, std::size_t max) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    const std::size_t n = std::min(raw.size(), max);
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (raw.size() > max) out += "...";
    return out;
}

std::optional<json> parse_json_text(std::string_view text, const std::string& display, std::string& error,
                                    const JsonLimits& limits) {
    if (text.size() > limits.max_bytes) {
        error = display + ": too large: " + std::to_string(text.size()) + " bytes, at most " +
                std::to_string(limits.max_bytes);
        return std::nullopt;
    }
    json root;
    Builder builder(root, limits.max_depth);
    bool ok = false;
    try {
        ok = json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        // Only allocation can throw here.
        error = display + ": cannot be parsed: " + escaped_excerpt(e.what(), 200);
        return std::nullopt;
    }
    if (ok) return root;
    if (builder.too_deep()) {
        error = display + ":" + line_and_column(text, first_too_deep(text, limits.max_depth)) +
                ": invalid JSON: nested deeper than " + std::to_string(limits.max_depth) + " levels";
    } else {
        // A number out of range is reported after it is read; point at its start, and at the
        // start of a bad literal.
        const std::size_t back = builder.overflow() ? builder.token().size() : 1;
        const std::size_t stopped = builder.position() >= back ? builder.position() - back : 0;
        const bool literal = builder.what().find("- invalid literal;") != std::string::npos;
        const std::size_t at = literal ? word_start(text, stopped) : stopped;
        error = display + ":" + line_and_column(text, at) + ": invalid JSON: " + reason(builder, text, stopped);
    }
    return std::nullopt;
}

}  // namespace nk

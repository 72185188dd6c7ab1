/*
 * Turns sway's JSON reply into a flat list of windows. Parser reads the text by recursive descent
 * into nested Value objects, with one position, m_at, that its methods move forward, and a failure
 * at any depth makes the whole document fail. collect() then walks the tree through small lookup
 * helpers that answer a missing or wrongly typed member with an empty, zero, false or null result.
 * Malformed text is thus an error, while an unexpected member is not.
 */
#include "SwayTree.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <variant>

namespace e2e {

namespace {

// Just enough JSON for the reply: objects, arrays, strings (escapes other than \uXXXX),
// numbers, true, false and null.
struct Value;
using Object = std::map<std::string, Value>;
using Array = std::vector<Value>;
// Arrays and objects sit behind shared pointers because Value is still incomplete here and cannot
// contain itself. Copying a Value therefore shares its children.
struct Value {
    std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<Array>, std::shared_ptr<Object>> data;

    // Null when the value has another type. The pointer is good only while some Value still holds
    // the object.
    Object const* object() const
    {
        auto const* o = std::get_if<std::shared_ptr<Object>>(&data);
        return o ? o->get() : nullptr;
    }
    Array const* array() const
    {
        auto const* a = std::get_if<std::shared_ptr<Array>>(&data);
        return a ? a->get() : nullptr;
    }
};

class Parser {
public:
    explicit Parser(std::string const& text)
        : m_text(text)
    {
    }

    std::optional<Value> document()
    {
        // A JSON null is a Value holding nullptr, which is distinct from the empty optional that
        // means failure. Text left over after the value is a failure too, so "{} x" is refused.
        auto value = parse();
        skip_space();
        if (!value || m_at != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    void skip_space()
    {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }

    // Blanks are skipped even when `c` does not follow; the character itself is consumed only on a
    // match.
    bool take(char c)
    {
        skip_space();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool take_word(std::string const& word)
    {
        if (m_text.compare(m_at, word.size(), word) != 0)
            return false;
        m_at += word.size();
        return true;
    }

    // Bytes outside escapes are copied unchanged, so UTF-8 titles come through whole. Text that
    // ends before the closing quote gives nothing.
    std::optional<std::string> string()
    {
        if (!take('"'))
            return std::nullopt;
        std::string out;
        while (m_at < m_text.size()) {
            char c = m_text[m_at++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_at >= m_text.size())
                return std::nullopt;
            char e = m_text[m_at++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': // not in the names the tests look for: kept as a mark
                m_at += 4;
                out += '?';
                break;
            // Covers the quote, the backslash and the slash, which stand for themselves.
            default: out += e; break;
            }
        }
        return std::nullopt;
    }

    std::optional<Value> parse()
    {
        skip_space();
        if (m_at >= m_text.size())
            return std::nullopt;
        char c = m_text[m_at];
        if (c == '{') {
            ++m_at;
            auto object = std::make_shared<Object>();
            // The empty object is settled here, since the loop below demands a member at once and
            // again after each comma. So {"a":1,} fails, and of two members with the same key the
            // later one is kept.
            if (take('}'))
                return Value { object };
            do {
                auto key = string();
                if (!key || !take(':'))
                    return std::nullopt;
                auto value = parse();
                if (!value)
                    return std::nullopt;
                (*object)[*key] = std::move(*value);
            } while (take(','));
            if (!take('}'))
                return std::nullopt;
            return Value { object };
        }
        if (c == '[') {
            ++m_at;
            auto array = std::make_shared<Array>();
            if (take(']'))
                return Value { array };
            do {
                auto value = parse();
                if (!value)
                    return std::nullopt;
                array->push_back(std::move(*value));
            } while (take(','));
            if (!take(']'))
                return std::nullopt;
            return Value { array };
        }
        if (c == '"') {
            auto s = string();
            if (!s)
                return std::nullopt;
            return Value { std::move(*s) };
        }
        if (take_word("true"))
            return Value { true };
        if (take_word("false"))
            return Value { false };
        if (take_word("null"))
            return Value { nullptr };
        // strtod stops by itself at the first character that is not part of the number: at "12,"
        // it moves m_at by 2 and leaves the comma to the caller. If it consumes nothing, no value
        // starts here.
        char const* start = m_text.c_str() + m_at;
        char* end = nullptr;
        double number = std::strtod(start, &end);
        if (end == start)
            return std::nullopt;
        m_at += std::size_t(end - start);
        return Value { number };
    }

    // Only a reference, so the text must outlive the parser.
    std::string const& m_text;
    std::size_t m_at { 0 };
};

Value const* member(Object const& object, char const* name)
{
    auto found = object.find(name);
    return found == object.end() ? nullptr : &found->second;
}

// A member that is null, as app_id may be, reads as an empty string, the same as a missing one.
std::string text_of(Object const& object, char const* name)
{
    Value const* v = member(object, name);
    auto const* s = v ? std::get_if<std::string>(&v->data) : nullptr;
    return s ? *s : std::string();
}

double number_of(Object const& object, char const* name)
{
    Value const* v = member(object, name);
    auto const* n = v ? std::get_if<double>(&v->data) : nullptr;
    return n ? *n : 0;
}

bool flag_of(Object const& object, char const* name)
{
    Value const* v = member(object, name);
    auto const* b = v ? std::get_if<bool>(&v->data) : nullptr;
    return b && *b;
}

Object const* object_of(Object const& object, char const* name)
{
    Value const* v = member(object, name);
    return v ? v->object() : nullptr;
}

// Adds `node` before its descendants, so a parent comes ahead of its children in the list.
// `floating` says whether the node lies anywhere below a floating_nodes list.
void collect(Object const& node, bool floating, std::vector<SwayWindow>& windows)
{
    // A window is a container with a client's process; workspaces and outputs have none.
    if (member(node, "pid") && text_of(node, "type") != "workspace") {
        SwayWindow window;
        window.title = text_of(node, "name");
        window.app_id = text_of(node, "app_id");
        window.pid = long(number_of(node, "pid"));
        window.focused = flag_of(node, "focused");
        window.floating = floating;
        if (Object const* rect = object_of(node, "rect")) {
            window.left = int(number_of(*rect, "x"));
            window.top = int(number_of(*rect, "y"));
        }
        // window_rect is relative to rect and leaves out the borders, so the two positions are
        // added: rect x 100 and window_rect x 2 give left 102. The size comes from window_rect
        // alone.
        if (Object const* inside = object_of(node, "window_rect")) {
            window.left += int(number_of(*inside, "x"));
            window.top += int(number_of(*inside, "y"));
            window.width = int(number_of(*inside, "width"));
            window.height = int(number_of(*inside, "height"));
        }
        windows.push_back(window);
    }
    // Children in "nodes" inherit the flag, so a container inside a floating one still counts as
    // floating; "floating_nodes" sets it for everything below. A list that is missing or not an
    // array is passed over.
    for (auto [list, floats] : { std::pair { "nodes", floating }, std::pair { "floating_nodes", true } }) {
        Value const* children = member(node, list);
        if (Array const* array = children ? children->array() : nullptr)
            for (Value const& child : *array)
                if (Object const* o = child.object())
                    collect(*o, floats, windows);
    }
}

}

std::optional<std::vector<SwayWindow>> parse_sway_tree(std::string const& json)
{
    auto document = Parser(json).document();
    // `root` points into `document`, which must stay alive until collect() has copied what it
    // needs.
    Object const* root = document ? document->object() : nullptr;
    if (!root)
        return std::nullopt;
    // An empty list is a valid answer, a tree without windows, unlike the empty optional above.
    std::vector<SwayWindow> windows;
    collect(*root, false, windows);
    return windows;
}

}

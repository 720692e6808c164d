// Fails when two source files of one unity-built library define the same
// file-local name. A unity build compiles several files as one, so such a
// pair breaks the build as soon as the batches put them together, or, worse,
// one file silently calls the other's overload. Which files share a batch
// changes whenever a file is added, so every pair of the library's files is
// checked, whatever today's batches are.
//
// File-local means: declared at the top level of an unnamed namespace
// (enumerators of an unscoped enum there included), declared `static` at
// namespace scope, a `const` or `constexpr` variable at namespace scope, a
// type or type alias a source file defines at namespace scope (nothing else
// can see it, and two of one name break the batch too), a macro a source
// file defines, or the object a global-static macro defines (Qt's
// Q_GLOBAL_STATIC(Type, name) is a static variable and a type in an unnamed
// namespace, wherever it stands). Every declarator of a declaration counts:
// "constexpr int kW = 1, kDup = 2;" defines both, as a structured binding
// defines each name it binds ("static auto [kLow, kHigh] = range();").
// Comments, strings and the bodies of functions and classes are skipped;
// sources the build generates (moc) are not ours to name.
//
// Without the compiler's knowledge of which names are types, some
// declarations are read by their shape: "const QColor kTint(1, 2, 3);" is a
// constant unless its parentheses read as parameters (an entry such as
// "int x", "const QString &" or "QString *"), so a lone name in them is
// taken for a value; "NAME(...)" opening a statement is a macro call left
// without its ";" when a declaration follows it.
//
// Arguments: a file of lines "target<TAB>source folder<TAB>file;file;...",
// the project's folder (files are shown relative to it) and its build folder.

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Token
{
    std::string text;
    bool identifier = false;
    int line = 0;
};

// Name -> the line of its first definition in one file.
using Names = std::map<std::string, int>;

bool identStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool identChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Tokens of the code, without comments, literals' contents or preprocessor
// lines; the names the file's #defines give are collected on the way.
std::vector<Token> tokenize(const std::string &src, Names &macros)
{
    std::vector<Token> tokens;
    const size_t n = src.size();
    bool lineStart = true;
    int line = 1;
    // Moves i to `to`, counting the lines passed.
    auto skipTo = [&src, &line](size_t &i, size_t to) {
        line += int(std::count(src.begin() + long(i), src.begin() + long(to), '\n'));
        i = to;
    };
    for (size_t i = 0; i < n;) {
        const char c = src[i];
        if (c == '\n') {
            lineStart = true;
            ++line;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (lineStart && c == '#') {
            size_t end = i;
            while (end < n && (src[end] != '\n' || src[end - 1] == '\\'))
                ++end;
            std::istringstream directive(src.substr(i + 1, end - i - 1));
            std::string word, name;
            directive >> word;
            if (word == "define" && directive >> name)
                macros.emplace(name.substr(0, name.find('(')), line);
            skipTo(i, end);
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            const size_t end = src.find("*/", i + 2);
            skipTo(i, end == std::string::npos ? n : end + 2);
            continue;
        }
        if (c == 'R' && i + 1 < n && src[i + 1] == '"') {
            const size_t open = src.find('(', i + 2);
            const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            const size_t end = src.find(close, open);
            tokens.push_back({"\"\"", false, line});
            skipTo(i, end == std::string::npos ? n : end + close.size());
            continue;
        }
        if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < n && src[j] != c) {
                if (src[j] == '\\')
                    ++j;
                ++j;
            }
            tokens.push_back({"\"\"", false, line});
            skipTo(i, std::min(j + 1, n));
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // Digit separators (1'000) and suffixes belong to the number.
            size_t j = i + 1;
            while (j < n && (identChar(src[j]) || src[j] == '.' || src[j] == '\''))
                ++j;
            tokens.push_back({src.substr(i, j - i), false, line});
            i = j;
            continue;
        }
        if (identStart(c)) {
            size_t j = i + 1;
            while (j < n && identChar(src[j]))
                ++j;
            tokens.push_back({src.substr(i, j - i), true, line});
            i = j;
            continue;
        }
        if (c == ':' && i + 1 < n && src[i + 1] == ':') {
            tokens.push_back({"::", false, line});
            i += 2;
            continue;
        }
        tokens.push_back({std::string(1, c), false, line});
        ++i;
    }
    return tokens;
}

bool has(const std::vector<Token> &statement, const char *word)
{
    return std::any_of(statement.begin(), statement.end(),
                       [word](const Token &t) { return t.text == word; });
}

// What one namespace-level statement declares by a name of its own.
struct Declared
{
    enum class Kind { Nothing, Type, Function, Variable };
    Kind kind = Kind::Nothing;
    std::string name;
    int line = 0;
    // The names of the declarators after the first, of the same kind.
    std::vector<Token> more{};
    // An unscoped enum's body follows: its enumerators land in this scope.
    bool enumerators = false;
    // A class's or enum's body follows; declarators may follow its "}".
    bool typeBody = false;
};

// The index of the ")" closing the "(" at `open`, or the statement's size.
size_t closing(const std::vector<Token> &statement, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < statement.size(); ++i) {
        if (statement[i].text == "(")
            ++depth;
        else if (statement[i].text == ")" && --depth == 0)
            return i;
    }
    return statement.size();
}

// Template heads, attributes ([[nodiscard]]) and macro calls left without
// their ";" name nothing at this level.
std::vector<Token> withoutPrefixes(const std::vector<Token> &statement)
{
    std::vector<Token> kept;
    for (size_t i = 0; i < statement.size(); ++i) {
        const std::string &t = statement[i].text;
        if (t == "template" && i + 1 < statement.size() && statement[i + 1].text == "<") {
            int depth = 0;
            for (++i; i < statement.size(); ++i) {
                if (statement[i].text == "<")
                    ++depth;
                else if (statement[i].text == ">" && --depth == 0)
                    break;
            }
            continue;
        }
        if (t == "[" && i + 1 < statement.size() && statement[i + 1].text == "[") {
            int depth = 0;
            for (; i < statement.size(); ++i) {
                if (statement[i].text == "[")
                    ++depth;
                else if (statement[i].text == "]" && --depth == 0)
                    break;
            }
            continue;
        }
        kept.push_back(statement[i]);
    }
    // No declaration opens with "name(...)" followed by another name: that is
    // a macro call whose line has no ";" (DECLARE_SOMETHING(Foo) above a
    // function).
    while (kept.size() > 2 && kept[0].identifier && kept[1].text == "(") {
        const size_t close = closing(kept, 1);
        if (close + 1 >= kept.size() || !kept[close + 1].identifier)
            break;
        kept.erase(kept.begin(), kept.begin() + long(close) + 1);
    }
    return kept;
}

// The name declared in the parentheses at `open` when they hold the
// declarator of a pointer or reference to a function or an array
// ("(*g_onDone)(int)", "(&kRow)[4]", "(Class::*m_pick)()"), or null.
const Token *parenthesizedName(const std::vector<Token> &statement, size_t open)
{
    size_t at = open + 1;
    while (at + 1 < statement.size() && statement[at].identifier && statement[at + 1].text == "::")
        at += 2;
    if (at >= statement.size() || (statement[at].text != "*" && statement[at].text != "&"))
        return nullptr;
    const size_t close = closing(statement, open);
    if (close + 1 >= statement.size() ||
        (statement[close + 1].text != "(" && statement[close + 1].text != "["))
        return nullptr;
    for (size_t i = at; i < close; ++i) {
        const Token &t = statement[i];
        if (t.identifier && t.text != "const" && t.text != "volatile" &&
            statement[i + 1].text != "::")
            return &t;
    }
    return nullptr;
}

// A token that no parameter declaration has before its default argument: an
// operator of expressions or a word only a value starts with.
bool valueWord(const std::string &text)
{
    static const std::set<std::string> words{
        "+",          "-",           "/",       "%",           "|",
        "^",          "!",           "~",       "?",           "{",
        "true",       "false",       "nullptr", "this",        "sizeof",
        "alignof",    "new",         "typeid",  "static_cast", "reinterpret_cast",
        "const_cast", "dynamic_cast"};
    return words.count(text) > 0;
}

// Whether the parentheses at `open`, which end the statement, hold a
// constructor's arguments ("kTint(1, 2, 3)", "kTint(Qt::white)") rather than
// a function's parameters ("tinted(const QColor &base, int step)"). An entry
// with a literal or an operator no declaration has is a value; one with two
// names in a row, a "*" or "&" that ends it, or "..." is a parameter; a lone
// name is taken for a value.
bool constructed(const std::vector<Token> &statement, size_t open)
{
    const size_t close = closing(statement, open);
    if (close + 1 != statement.size() || close == open + 1)
        return false;
    size_t i = open + 1;
    while (i < close) {
        bool value = false;
        bool parameter = false;
        bool defaulted = false; // what follows "=" is a default argument
        int depth = 0;
        int angles = 0;   // template arguments
        int brackets = 0; // an array's bound
        for (; i < close; ++i) {
            const Token &t = statement[i];
            const Token *before = i > open + 1 ? &statement[i - 1] : nullptr;
            const Token &after = statement[i + 1];
            if (t.text == "(") {
                ++depth;
                if (after.text == "*" || after.text == "&")
                    parameter = true; // "void (*)(int)"
            } else if (t.text == ")") {
                --depth;
            } else if (t.text == "[") {
                ++brackets;
            } else if (t.text == "]") {
                --brackets;
            } else if (t.text == "<" && before && before->identifier) {
                ++angles;
            } else if (t.text == ">" && angles > 0) {
                --angles;
            } else if (t.text == "," && depth == 0 && angles == 0 && brackets == 0) {
                ++i;
                break;
            }
            if (defaulted || angles > 0 || brackets > 0)
                continue;
            if (t.text == "=") {
                defaulted = true;
                continue;
            }
            const bool dot =
                t.text == "." && !(after.text == "." || (before && before->text == "."));
            if (t.text == "\"\"" || std::isdigit(static_cast<unsigned char>(t.text[0])) || dot ||
                valueWord(t.text))
                value = true;
            else if ((t.identifier && before && (before->identifier || before->text == ">")) ||
                     t.text == "." ||
                     ((t.text == "*" || t.text == "&") &&
                      (after.text == ")" || after.text == "," || after.text == "const")))
                parameter = true;
        }
        if (parameter && !value)
            return false;
    }
    return true;
}

// The declarators of a statement: its parts between the commas outside
// brackets and template arguments, the specifiers staying with the first.
std::vector<std::vector<Token>> declarators(const std::vector<Token> &statement)
{
    std::vector<std::vector<Token>> parts(1);
    int depth = 0;
    int angles = 0;
    for (size_t i = 0; i < statement.size(); ++i) {
        const std::string &t = statement[i].text;
        if (t == "(" || t == "[" || t == "{")
            ++depth;
        else if (t == ")" || t == "]" || t == "}")
            --depth;
        else if (t == "<" && i > 0 && statement[i - 1].identifier)
            ++angles;
        else if (t == ">" && angles > 0)
            --angles;
        if (t == "," && depth == 0 && angles == 0)
            parts.emplace_back();
        else
            parts.back().push_back(statement[i]);
    }
    return parts;
}

// The names a structured binding whose "[" is at `open` declares
// ("auto [a, b] = f()", "const auto &[a, b]"): a variable of each name in
// the brackets. Nothing when the "[" is an array's bound.
Declared boundNames(const std::vector<Token> &part, size_t open)
{
    Declared result;
    size_t before = open;
    while (before > 0 && (part[before - 1].text == "&" || part[before - 1].text == "const" ||
                          part[before - 1].text == "volatile"))
        --before;
    if (before == 0 || part[before - 1].text != "auto")
        return result;
    for (size_t i = open + 1; i < part.size() && part[i].text != "]"; ++i) {
        if (!part[i].identifier)
            continue;
        if (result.name.empty())
            result = {Declared::Kind::Variable, part[i].text, part[i].line};
        else
            result.more.push_back(part[i]);
    }
    return result;
}

// The name one declarator declares: the identifier before its end, "(" for a
// function, "=", "{", "[" or the end for a variable; a typedef names a type.
// A structured binding declares the names in its brackets.
Declared declaratorName(const std::vector<Token> &part, bool alias)
{
    Declared result;
    int angles = 0;
    for (size_t i = 0; i < part.size(); ++i) {
        const std::string &t = part[i].text;
        if (t == "<")
            ++angles;
        else if (t == ">")
            --angles;
        if (angles > 0)
            continue;
        const bool end = t == "(" || t == "=" || t == "{" || t == "[";
        if (!end)
            continue;
        if (const Token *inner = t == "(" ? parenthesizedName(part, i) : nullptr)
            return {alias ? Declared::Kind::Type : Declared::Kind::Variable, inner->text,
                    inner->line};
        if (i == 0)
            return result;
        if (t == "[" && !alias) {
            if (Declared bound = boundNames(part, i); bound.kind != Declared::Kind::Nothing)
                return bound;
        }
        const Token &name = part[i - 1];
        // Operators are picked by their operands' types, not by name.
        if (!name.identifier || name.text == "operator" ||
            (i >= 2 && part[i - 2].text == "operator"))
            return result;
        if (i >= 2 && part[i - 2].text == "::")
            return result;
        Declared::Kind kind = Declared::Kind::Variable;
        if (alias)
            kind = Declared::Kind::Type;
        else if (t == "(" && !constructed(part, i))
            kind = Declared::Kind::Function;
        return {kind, name.text, name.line};
    }
    if (part.empty())
        return result;
    const Token &last = part.back();
    if (last.identifier && (part.size() < 2 || part[part.size() - 2].text != "::"))
        return {alias ? Declared::Kind::Type : Declared::Kind::Variable, last.text, last.line};
    return result;
}

// What one statement at namespace level declares: the statement up to its
// ";" or up to and with the "{" of its body, where "{}" stands for the body
// of a class or enum whose declarators follow it. A member defined outside
// its class (a name after "::") is no name of its own.
Declared declared(const std::vector<Token> &statement)
{
    Declared result;
    if (statement.empty())
        return result;
    const std::string &first = statement.front().text;
    if (first == "using" && statement.size() > 2 && statement[2].text == "=")
        return {Declared::Kind::Type, statement[1].text, statement[1].line};
    if (first == "using" || first == "friend" || first == "static_assert" || first == "namespace" ||
        first == "extern")
        return result;
    const bool body = statement.back().text == "{";
    for (size_t i = 0; i + 1 < statement.size(); ++i) {
        const std::string &t = statement[i].text;
        const bool key = t == "class" || t == "struct" || t == "union" || t == "enum";
        if (!key || (i > 0 && statement[i - 1].text != "static" &&
                     statement[i - 1].text != "typedef" && statement[i - 1].text != "const"))
            continue;
        size_t at = i + 1;
        const bool scoped = at < statement.size() &&
                            (statement[at].text == "class" || statement[at].text == "struct");
        if (scoped)
            ++at;
        const bool named = at < statement.size() && statement[at].identifier &&
                           !(at + 1 < statement.size() && statement[at + 1].text == "::");
        // The tag names a type when the statement defines it.
        const bool definition =
            body && std::none_of(statement.begin() + long(at), statement.end() - 1,
                                 [](const Token &x) { return x.text == "(" || x.text == "="; });
        if (!definition) {
            // A declaration of a tag ("class Foo;") names nothing; a variable
            // of a named type ("static struct Foo g_foo;") or one after the
            // type's body is judged by its declarator.
            if (at + 1 < statement.size())
                break;
            return result;
        }
        result.enumerators = t == "enum" && !scoped;
        result.typeBody = true;
        if (named) {
            result.kind = Declared::Kind::Type;
            result.name = statement[at].text;
            result.line = statement[at].line;
        }
        return result;
    }
    const bool alias = first == "typedef";
    const std::vector<std::vector<Token>> parts = declarators(statement);
    result = declaratorName(parts.front(), alias);
    // A function's body ends its one declarator; a constructor's
    // initializers ("Foo::Foo() : a(1), b(2) {") declare nothing.
    if (result.kind == Declared::Kind::Nothing || (result.kind == Declared::Kind::Function && body))
        return result;
    for (size_t p = 1; p < parts.size(); ++p) {
        const Declared next = declaratorName(parts[p], alias);
        if (next.kind != Declared::Kind::Nothing)
            result.more.push_back({next.name, true, next.line});
    }
    return result;
}

// Whether the tokens at `at` call a macro that defines a file-local object
// named by its second argument.
bool globalStatic(const std::vector<Token> &tokens, size_t at)
{
    static const std::set<std::string> macros{"Q_GLOBAL_STATIC", "Q_GLOBAL_STATIC_WITH_ARGS",
                                              "Q_APPLICATION_STATIC"};
    return macros.count(tokens[at].text) > 0 && at + 1 < tokens.size() &&
           tokens[at + 1].text == "(";
}

// The macro argument number `index` of the call whose "(" is at `open` when it
// is a lone name, or null. Only parentheses group a macro's arguments.
const Token *macroArgument(const std::vector<Token> &tokens, size_t open, int index)
{
    const size_t close = closing(tokens, open);
    int depth = 0;
    int argument = 0;
    std::vector<const Token *> found;
    for (size_t i = open + 1; i < close; ++i) {
        const std::string &t = tokens[i].text;
        if (t == "(")
            ++depth;
        else if (t == ")")
            --depth;
        else if (t == "," && depth == 0)
            ++argument;
        else if (argument == index)
            found.push_back(&tokens[i]);
    }
    return found.size() == 1 && found.front()->identifier ? found.front() : nullptr;
}

// Whether the "{" after `head`, a statement at namespace level that declares
// `what`, opens an initializer rather than a body: one inside parentheses
// still open, after a "=" outside them, or right after a variable's name.
bool initializer(const std::vector<Token> &head, const Declared &what)
{
    int depth = 0;
    bool assigned = false;
    for (const Token &t : head) {
        if (t.text == "(")
            ++depth;
        else if (t.text == ")")
            --depth;
        else if (t.text == "=" && depth == 0)
            assigned = true;
    }
    if (depth > 0)
        return true;
    const std::string &last = what.more.empty() ? what.name : what.more.back().text;
    return what.kind == Declared::Kind::Variable && !head.empty() &&
           (assigned || (head.back().identifier && head.back().text == last));
}

Names fileLocalNames(const std::string &src)
{
    Names names;
    const std::vector<Token> tokens = tokenize(src, names);
    // Enumerators: the body of an unscoped enum whose names are file-local.
    enum class Scope { Unnamed, Named, Type, Enumerators, Initializer, Other };
    struct Open
    {
        Scope scope;
        // A type's or an initializer's statement up to its "{", for the
        // declarators after it.
        std::vector<Token> head;
    };
    std::vector<Open> scopes;
    std::vector<Token> statement;
    auto atNamespaceLevel = [&scopes] {
        return std::all_of(scopes.begin(), scopes.end(), [](const Open &s) {
            return s.scope == Scope::Unnamed || s.scope == Scope::Named;
        });
    };
    auto inUnnamed = [&scopes] {
        return std::any_of(scopes.begin(), scopes.end(),
                           [](const Open &s) { return s.scope == Scope::Unnamed; });
    };
    // Judges a statement at namespace level and tells what it declares.
    auto judge = [&](const std::vector<Token> &done) {
        const std::vector<Token> kept = withoutPrefixes(done);
        if (kept.empty() || !atNamespaceLevel())
            return Declared();
        const Declared what = declared(kept);
        // A const variable at namespace scope has internal linkage unless
        // declared extern or inline.
        const bool constVariable = what.kind == Declared::Kind::Variable &&
                                   (has(kept, "const") || has(kept, "constexpr")) &&
                                   !has(kept, "inline");
        const bool local = inUnnamed() || has(kept, "static") || constVariable ||
                           what.kind == Declared::Kind::Type;
        if (local && !what.name.empty())
            names.emplace(what.name, what.line);
        if (local) {
            for (const Token &name : what.more)
                names.emplace(name.text, name.line);
        }
        return what;
    };
    std::vector<Token> enumerators;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string &t = tokens[i].text;
        if (!scopes.empty() && scopes.back().scope == Scope::Enumerators && t != "{" && t != "}") {
            enumerators.push_back(tokens[i]);
            continue;
        }
        if (atNamespaceLevel() && globalStatic(tokens, i)) {
            // A whole declaration of its own, its ";" optional.
            const size_t close = closing(tokens, i + 1);
            if (const Token *name = macroArgument(tokens, i + 1, 1))
                names.emplace(name->text, name->line);
            i = close + 1 < tokens.size() && tokens[close + 1].text == ";" ? close + 1 : close;
            continue;
        }
        if (t == "{") {
            Scope kind = Scope::Other;
            // "namespace {", "namespace a::b {" (after, maybe, a macro call
            // without its ";").
            const auto word = std::find_if(statement.rbegin(), statement.rend(),
                                           [](const Token &x) { return x.text == "namespace"; });
            if (word != statement.rend() &&
                std::all_of(statement.rbegin(), word,
                            [](const Token &x) { return x.identifier || x.text == "::"; })) {
                kind = word == statement.rbegin() ? Scope::Unnamed : Scope::Named;
            } else if (statement.size() == 2 && statement[0].text == "extern") {
                kind = Scope::Named; // extern "C"
            } else if (atNamespaceLevel()) {
                // A definition: judge it by what came before its body.
                std::vector<Token> head = statement;
                head.push_back({"{", false, tokens[i].line});
                const Declared what = judge(head);
                if (what.enumerators) {
                    kind = Scope::Enumerators;
                    enumerators.clear();
                } else if (what.typeBody) {
                    kind = Scope::Type;
                } else if (initializer(statement, what)) {
                    kind = Scope::Initializer;
                }
            }
            const bool kept =
                kind == Scope::Type || kind == Scope::Enumerators || kind == Scope::Initializer;
            scopes.push_back({kind, kept ? statement : std::vector<Token>()});
            statement.clear();
            continue;
        }
        if (t == "}") {
            if (!scopes.empty() && scopes.back().scope == Scope::Enumerators) {
                // "A, B = 2, C = f(1, 2)": each entry's first word, outside
                // parentheses.
                int depth = 0;
                bool entryStart = true;
                for (const Token &e : enumerators) {
                    if (e.text == "(")
                        ++depth;
                    else if (e.text == ")")
                        --depth;
                    else if (depth == 0 && e.text == ",")
                        entryStart = true;
                    else if (entryStart && e.identifier) {
                        names.emplace(e.text, e.line);
                        entryStart = false;
                    }
                }
            }
            Open closed{Scope::Other, {}};
            if (!scopes.empty()) {
                closed = std::move(scopes.back());
                scopes.pop_back();
            }
            if (atNamespaceLevel()) {
                // Whatever the body belonged to was judged at its "{"; a
                // type's declarators may follow it ("static struct { ... }
                // g_state;"), as may an initializer's ("kA = {1}, kB"),
                // with the specifiers before it.
                statement.clear();
                if (closed.scope == Scope::Type || closed.scope == Scope::Enumerators) {
                    statement = std::move(closed.head);
                    statement.push_back({"{}", false, tokens[i].line});
                } else if (closed.scope == Scope::Initializer) {
                    statement = std::move(closed.head);
                    statement.push_back({"{", false, tokens[i].line});
                    statement.push_back({"}", false, tokens[i].line});
                }
            }
            continue;
        }
        if (t == ";") {
            if (atNamespaceLevel()) {
                judge(statement);
                statement.clear();
            }
            continue;
        }
        if (atNamespaceLevel())
            statement.push_back(tokens[i]);
    }
    return names;
}

std::vector<std::string> split(const std::string &text, char by)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by)) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::cerr << "usage: check_unity_names <list of unity targets and sources> "
                     "<source folder> <build folder>\n";
        return 2;
    }
    std::ifstream list(argv[1]);
    if (!list) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 2;
    }
    const std::string sourceFolder = std::string(argv[2]) + "/";
    const std::string buildFolder = std::string(argv[3]) + "/";
    int repeats = 0;
    int files = 0;
    std::string line;
    while (std::getline(list, line)) {
        const std::vector<std::string> fields = split(line, '\t');
        if (fields.size() < 3)
            continue;
        const std::string &target = fields[0];
        // Name -> "file:line" of each file that defines it.
        std::map<std::string, std::vector<std::string>> holders;
        for (std::string path : split(fields[2], ';')) {
            if (path.size() < 4 || path.compare(path.size() - 4, 4, ".cpp") != 0)
                continue;
            if (path.front() != '/')
                path = fields[1] + "/" + path;
            if (startsWith(path, buildFolder))
                continue;
            std::ifstream source(path);
            if (!source) {
                std::cerr << target << ": cannot read " << path << "\n";
                return 2;
            }
            std::stringstream text;
            text << source.rdbuf();
            ++files;
            const std::string shown =
                startsWith(path, sourceFolder) ? path.substr(sourceFolder.size()) : path;
            for (const auto &[name, at] : fileLocalNames(text.str()))
                holders[name].push_back(shown + ":" + std::to_string(at));
        }
        for (const auto &[name, places] : holders) {
            if (places.size() < 2)
                continue;
            ++repeats;
            std::cout << target << ": \"" << name << "\" is file-local in " << places.size()
                      << " files:";
            for (const std::string &place : places)
                std::cout << "\n    " << place;
            std::cout << "\n";
        }
    }
    if (files == 0) {
        std::cerr << "no source file was read: the list is empty or wrong\n";
        return 2;
    }
    if (repeats > 0) {
        std::cout << repeats << " file-local name(s) repeated within a unity-built target; "
                  << "name them after their file or share one definition\n";
        return 1;
    }
    std::cout << files << " files, no file-local name repeated\n";
    return 0;
}

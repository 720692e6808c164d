// Fails when two source files of one unity-built library define the same
// file-local name. A unity build compiles several files as one, so such a
// pair breaks the build as soon as the batches put them together, or, worse,
// one file silently calls the other's overload. Which files share a batch
// changes whenever a file is added, so every pair of the library's files is
// checked, whatever today's batches are.
//
// File-local means: declared at the top level of an unnamed namespace,
// declared `static` at namespace scope, a `const` or `constexpr` variable at
// namespace scope, or a macro a source file defines. Comments, strings and
// the bodies of functions and classes are skipped.
//
// Input: a file of lines "target<TAB>source folder<TAB>file;file;...".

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
};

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
std::vector<Token> tokenize(const std::string &src, std::set<std::string> &macros)
{
    std::vector<Token> tokens;
    const size_t n = src.size();
    bool lineStart = true;
    for (size_t i = 0; i < n;) {
        const char c = src[i];
        if (c == '\n') {
            lineStart = true;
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
            std::istringstream line(src.substr(i + 1, end - i - 1));
            std::string word, name;
            line >> word;
            if (word == "define" && line >> name) {
                name = name.substr(0, name.find('('));
                macros.insert(name);
            }
            i = end;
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
            i = end == std::string::npos ? n : end + 2;
            continue;
        }
        if (c == 'R' && i + 1 < n && src[i + 1] == '"') {
            const size_t open = src.find('(', i + 2);
            const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            const size_t end = src.find(close, open);
            i = end == std::string::npos ? n : end + close.size();
            tokens.push_back({"\"\"", false});
            continue;
        }
        if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < n && src[j] != c) {
                if (src[j] == '\\')
                    ++j;
                ++j;
            }
            i = j + 1;
            tokens.push_back({"\"\"", false});
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // Digit separators (1'000) and suffixes belong to the number.
            size_t j = i + 1;
            while (j < n && (identChar(src[j]) || src[j] == '.' || src[j] == '\''))
                ++j;
            tokens.push_back({src.substr(i, j - i), false});
            i = j;
            continue;
        }
        if (identStart(c)) {
            size_t j = i + 1;
            while (j < n && identChar(src[j]))
                ++j;
            tokens.push_back({src.substr(i, j - i), true});
            i = j;
            continue;
        }
        if (c == ':' && i + 1 < n && src[i + 1] == ':') {
            tokens.push_back({"::", false});
            i += 2;
            continue;
        }
        tokens.push_back({std::string(1, c), false});
        ++i;
    }
    return tokens;
}

bool has(const std::vector<Token> &statement, const char *word)
{
    return std::any_of(statement.begin(), statement.end(),
                       [word](const Token &t) { return t.text == word; });
}

// The name one namespace-level statement declares, or "" when it declares
// nothing by a name of its own (a member defined outside its class...).
// `function` tells whether the name is followed by a parameter list.
std::string declaredName(std::vector<Token> statement, bool &function)
{
    function = false;
    // A template's parameters name nothing at this level.
    while (!statement.empty() && statement.front().text == "template") {
        size_t i = 1;
        int depth = 0;
        for (; i < statement.size(); ++i) {
            if (statement[i].text == "<")
                ++depth;
            else if (statement[i].text == ">" && --depth == 0)
                break;
        }
        statement.erase(statement.begin(), statement.begin() + std::min(i + 1, statement.size()));
    }
    if (statement.empty())
        return {};
    const std::string &first = statement.front().text;
    if (first == "using" && statement.size() > 2 && statement[2].text == "=")
        return statement[1].text;
    if (first == "using" || first == "friend" || first == "static_assert" || first == "namespace")
        return {};
    for (size_t i = 0; i + 1 < statement.size(); ++i) {
        const std::string &t = statement[i].text;
        if ((t == "class" || t == "struct" || t == "union" || t == "enum") &&
            (i == 0 || statement[i - 1].text == "enum" || statement[i - 1].text == "static" ||
             statement[i - 1].text == "typedef")) {
            size_t at = i + 1;
            if (statement[at].text == "class" || statement[at].text == "struct")
                ++at;
            if (at < statement.size() && statement[at].identifier)
                return statement[at].text;
            return {};
        }
    }
    if (first == "typedef") {
        for (size_t i = statement.size(); i-- > 0;) {
            if (statement[i].identifier)
                return statement[i].text;
        }
        return {};
    }
    // The identifier before the declarator's end: "(" for a function,
    // "=", "{", "[" or the end for a variable.
    int angles = 0;
    for (size_t i = 0; i < statement.size(); ++i) {
        const std::string &t = statement[i].text;
        if (t == "<")
            ++angles;
        else if (t == ">")
            --angles;
        if (angles > 0)
            continue;
        const bool end = t == "(" || t == "=" || t == "{" || t == "[" || t == ";";
        if (!end)
            continue;
        if (i == 0)
            return {};
        const Token &name = statement[i - 1];
        if (i >= 2 && statement[i - 2].text == "operator") {
            function = true;
            return "operator" + name.text;
        }
        if (!name.identifier || name.text == "operator")
            return {};
        if (i >= 2 && statement[i - 2].text == "::")
            return {};
        function = t == "(";
        return name.text;
    }
    if (statement.back().identifier && (statement.size() < 2 || statement[statement.size() - 2].text != "::"))
        return statement.back().text;
    return {};
}

std::set<std::string> fileLocalNames(const std::string &src)
{
    std::set<std::string> names;
    const std::vector<Token> tokens = tokenize(src, names);
    enum class Scope { Unnamed, Named, Other };
    std::vector<Scope> scopes;
    std::vector<Token> statement;
    auto atNamespaceLevel = [&scopes] {
        return std::all_of(scopes.begin(), scopes.end(),
                           [](Scope s) { return s != Scope::Other; });
    };
    auto inUnnamed = [&scopes] {
        return std::find(scopes.begin(), scopes.end(), Scope::Unnamed) != scopes.end();
    };
    auto judge = [&](const std::vector<Token> &done) {
        if (done.empty() || !atNamespaceLevel())
            return;
        bool function = false;
        const std::string name = declaredName(done, function);
        if (name.empty())
            return;
        // A const variable at namespace scope has internal linkage unless
        // declared extern or inline.
        const bool constVariable = !function && (has(done, "const") || has(done, "constexpr")) &&
                                   !has(done, "extern") && !has(done, "inline");
        if (inUnnamed() || done.front().text == "static" || constVariable)
            names.insert(name);
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string &t = tokens[i].text;
        if (t == "{") {
            Scope kind = Scope::Other;
            if (!statement.empty() && statement.front().text == "namespace")
                kind = statement.size() == 1 ? Scope::Unnamed : Scope::Named;
            else if (statement.size() == 2 && statement[0].text == "extern")
                kind = Scope::Named; // extern "C"
            if (kind == Scope::Other) {
                // A definition: judge it by what came before its body.
                std::vector<Token> head = statement;
                head.push_back({"{", false});
                judge(head);
            }
            scopes.push_back(kind);
            statement.clear();
            continue;
        }
        if (t == "}") {
            if (!scopes.empty())
                scopes.pop_back();
            // Whatever the body belonged to was judged at its "{"; what may
            // follow it ("};", a declarator of a class) is not looked at.
            if (atNamespaceLevel())
                statement.clear();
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

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: check_unity_names <list of unity targets and sources>\n";
        return 2;
    }
    std::ifstream list(argv[1]);
    if (!list) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 2;
    }
    int repeats = 0;
    int files = 0;
    std::string line;
    while (std::getline(list, line)) {
        const std::vector<std::string> fields = split(line, '\t');
        if (fields.size() < 3)
            continue;
        const std::string &target = fields[0];
        std::map<std::string, std::vector<std::string>> holders;
        for (std::string path : split(fields[2], ';')) {
            if (path.size() < 4 || path.compare(path.size() - 4, 4, ".cpp") != 0)
                continue;
            if (path.front() != '/')
                path = fields[1] + "/" + path;
            std::ifstream source(path);
            if (!source) {
                std::cerr << target << ": cannot read " << path << "\n";
                return 2;
            }
            std::stringstream text;
            text << source.rdbuf();
            ++files;
            for (const std::string &name : fileLocalNames(text.str()))
                holders[name].push_back(path);
        }
        for (const auto &[name, paths] : holders) {
            if (paths.size() < 2)
                continue;
            ++repeats;
            std::cout << target << ": \"" << name << "\" is file-local in " << paths.size()
                      << " files:";
            for (const std::string &path : paths)
                std::cout << "\n    " << path;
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

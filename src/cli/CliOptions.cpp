/*
 * Turns the argument list into a CliOptions in one pass from left to right; the first mistake
 * throws CliError with the usage status. Values are checked for form alone: whether a source and
 * an output were given, and whether a column exists in the header, is left to convert(). Optional
 * members stay unset until their option appears, which is how setOnce notices a repeat and
 * convert() tells an empty --line-break from a missing one.
 */
#include "cli/CliOptions.h"

#include <string_view>

#include "cli/CliError.h"

namespace rq::cli {

std::string withHelpHint(const std::string& message) { return message + "（使い方は rowquill-cli --help）"; }

namespace {

[[noreturn]] void usage(const std::string& message) { throw CliError(kExitUsage, withHelpHint(message)); }

// Digits only: no sign, no blanks. A number too large for 64 bits is kept
// as the largest value, which the range check then refuses with the rest.
ColumnNumber parseColumn(std::string_view option, std::string_view text) {
    if (text.empty()) usage(std::string(option) + " に列番号がありません");
    unsigned long long value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            usage(std::string(option) + " の値 \"" + std::string(text) +
                  "\" は列番号（1 からの整数）ではありません");
        const unsigned digit = static_cast<unsigned>(ch - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently: after
        // 1844674407370955161 a 5 still fits, a 6 does not. Once capped, the value stays capped,
        // and the loop runs on so that a later non-digit is still refused.
        if (value > (~0ULL - digit) / 10) {
            value = ~0ULL;
        } else {
            value = value * 10 + digit;
        }
    }
    return {value, std::string(text)};
}

SourceEncoding parseEncoding(std::string_view option, std::string_view text) {
    std::string names;  // "auto, shift-jis, utf-8"
    for (const EncodingChoice& c : encodingChoices()) {
        // The list in names is complete only when nothing matched, the one case that prints it.
        if (text == c.option) return c.encoding;
        names += (names.empty() ? "" : ", ") + std::string(c.option);
    }
    usage(std::string(option) + " の値 \"" + std::string(text) + "\" は " + names + " のどれかにしてください");
}

template <class T>
void setOnce(std::optional<T>& slot, std::string_view option, T value) {
    // Tests whether the slot is set, not its text: a second --title is refused even after --title
    // "".
    if (slot) usage(std::string(option) + " が二度指定されています");
    slot = std::move(value);
}

}  // namespace

CliOptions parseArguments(const std::vector<std::string>& args) {
    CliOptions o;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument count as the source, not as options.
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            if (o.source) usage("原料ファイルは一つだけ指定できます: \"" + arg + "\"");
            o.source = arg;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        // Split "--opt=value"; "-o" never has an "=" form of its own.
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            // The first "=" splits, so --title=a=b gives "a=b", and --title= gives an empty value
            // rather than none.
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        }
        auto flag = [&]() {
            if (inlineValue) usage(name + " は値を取りません");
        };
        // Takes the next argument whatever it looks like (--title --quiet makes the title
        // "--quiet") and moves i past it, so an option must call this only once.
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) usage(name + " の値がありません");
            return args[++i];
        };

        // Returns at once: arguments after --help go unchecked, while a mistake before it has
        // already thrown.
        if (name == "--help") {
            flag();
            o.mode = Mode::Help;
            return o;
        }
        if (name == "--version") {
            flag();
            o.mode = Mode::Version;
            return o;
        }
        if (name == "-o") {
            setOnce(o.output, name, value());
        } else if (name == "--title") {
            setOnce(o.title, name, value());
        } else if (name == "--copyright") {
            setOnce(o.copyright, name, value());
        } else if (name == "--line-break") {
            setOnce(o.lineBreak, name, value());
        } else if (name == "--title-column") {
            setOnce(o.titleColumn, name, parseColumn(name, value()));
        } else if (name == "--explanation-column") {
            setOnce(o.explanationColumn, name, parseColumn(name, value()));
        } else if (name == "--keyword-column") {
            setOnce(o.keywordColumn, name, parseColumn(name, value()));
        } else if (name == "--encoding") {
            setOnce(o.encoding, name, parseEncoding(name, value()));
        } else if (name == "--quiet") {
            flag();
            o.quiet = true;
        } else {
            usage("不明なオプションです: " + arg);
        }
    }
    return o;
}

}  // namespace rq::cli

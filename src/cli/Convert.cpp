#include "cli/Convert.h"

#include <algorithm>
#include <optional>
#include <new>
#include <string>

#include "cli/CliError.h"
#include "cli/Progress.h"
#include "cli/TextOption.h"
#include "platform/file_io.h"
#include "platform/interrupt.h"
#include "platform/io_error.h"
#include "project/GenerationRules.h"
#include "project/ProjectWriter.h"
#include "source/SourceTable.h"

namespace rq::cli {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw CliError(kExitUsage, message); }

// How messages name the project file: "-" is standard output.
std::string outputName(const std::string& output) {
    return output == "-" ? std::string("標準出力") : output;
}

CliError interrupted(int signal, const std::string& output) {
    if (isStreamTarget(output))
        return CliError(128 + signal, "中断しました。" + outputName(output) + " への書き込みは途中で止まっています");
    return CliError(128 + signal, "中断しました。" + output + " は書き込まれていません");
}

// Column number as typed (1 = first header field), or the window's default
// choice capped at the header's last field. The grid column of header field
// i is i, since grid column 0 holds the line numbers.
std::size_t chooseColumn(const char* option, const std::optional<ColumnNumber>& typed,
                         std::size_t fallback, std::size_t headerFields) {
    if (!typed) return std::min(fallback, headerFields);
    if (typed->value < 1 || typed->value > headerFields)
        refuse(std::string(option) + " " + typed->typed + " は範囲外です: 見出し行の項目は " +
               std::to_string(headerFields) + " 個なので 1〜" + std::to_string(headerFields) +
               " を指定してください");
    return static_cast<std::size_t>(typed->value);
}

SourceTable loadSource(const std::string& path, SourceEncoding encoding) {
    try {
        return SourceTable::load(path, encoding);
    } catch (const SourceDecodeError& e) {
        // Readable, but not as text the project file can hold.
        throw CliError(kExitUsage, path + ": " + e.what());
    } catch (const EInOutError& e) {
        throw CliError(kExitFileError, path + ": " + e.what());
    } catch (const std::bad_alloc&) {
        throw CliError(kExitFileError, path + ": メモリが足りないため読み込めません");
    }
}

}  // namespace

void convert(const CliOptions& o) {
    if (!o.source) refuse(withHelpHint("原料ファイル (SOURCE) が指定されていません"));
    if (!o.output || o.output->empty())
        refuse(withHelpHint("書き出すプロジェクトファイルを -o PROJECT で指定してください"));

    // The generation command's checks, in its order. A text of blanks counts
    // as entered.
    if (!o.title || o.title->empty()) refuse("タイトル入力ください (--title)");
    if (!o.copyright || o.copyright->empty()) refuse("著作権表示入力ください (--copyright)");
    // Each is one line of the project file; a title taken from a Windows text
    // file ("$(cat title.txt)") brings a CR along.
    if (hasLineBreak(*o.title)) refuse("--title に改行 (CR, LF) は使えません");
    if (hasLineBreak(*o.copyright)) refuse("--copyright に改行 (CR, LF) は使えません");

    PageInputs in;
    in.title = toCp932("--title", *o.title);
    in.copyright = toCp932("--copyright", *o.copyright);
    if (o.lineBreak) in.lineBreakText = toCp932("--line-break", *o.lineBreak);

    // From here on Ctrl-C stops the run before or between pages.
    catchInterrupts();
    const std::string& source = *o.source;
    if (isSameFile(source, *o.output))
        refuse(outputName(*o.output) + ": 原料ファイルと同じファイルです。別のプロジェクトファイルを指定してください");
    SourceTable table = loadSource(source, o.encoding.value_or(SourceEncoding::Auto));
    if (const int sig = interruptSignal()) throw interrupted(sig, *o.output);
    if (table.rowCount() < 2)
        refuse(source + ": データ行がありません。見出し行だけのファイルと空のファイルは変換できません"
                        "（ウィンドウでは「グリッドインデックス が範囲を超えています」で読み込みが止まるファイルです）");

    const std::size_t headerFields = table.fieldCount(0);
    in.titleColumn = chooseColumn("--title-column", o.titleColumn, 1, headerFields);
    in.explanationColumn = chooseColumn("--explanation-column", o.explanationColumn, 2, headerFields);
    in.keywordColumn = chooseColumn("--keyword-column", o.keywordColumn, 3, headerFields);

    // The window asks whether an R7 source may go without forced line breaks;
    // here the question must be answered on the command line.
    if (isR7Source(source) && !o.lineBreak)
        refuse(source + ": R7 の原料ファイルなのに強制改行文字 (--line-break) がありません（R7 では通常 "
                        "--line-break \"／\"）。強制改行なしでよければ --line-break \"\" を指定してください");

    const std::string& output = *o.output;
    Progress progress(!o.quiet && stderrIsTerminal(), table.rowCount() - 1);
    try {
        writeProjectFile(output, table, in, [&progress] {
            if (const int sig = interruptSignal()) throw Interrupted{sig};
            progress.step();
        });
    } catch (const EInOutError& e) {
        progress.finish(false);
        throw CliError(kExitFileError, outputName(output) + ": " + e.what());
    } catch (const std::bad_alloc&) {
        progress.finish(false);
        throw CliError(kExitFileError, outputName(output) + ": メモリが足りないため書き込めません");
    } catch (const Interrupted& stop) {
        progress.finish(false);
        throw interrupted(stop.signal, output);
    }
    progress.finish(true);
}

}  // namespace rq::cli

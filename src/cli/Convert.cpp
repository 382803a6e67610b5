#include "cli/Convert.h"

#include <algorithm>
#include <optional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliError.h"
#include "cli/Progress.h"
#include "cli/TextOption.h"
#include "platform/file_io.h"
#include "platform/interrupt.h"
#include "platform/io_error.h"
#include "project/GenerationRules.h"
#include "project/ProjectWriter.h"
#include "source/TwoPassSource.h"

namespace rq::cli {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw CliError(kExitUsage, message); }

// How messages name the project file: "-" is standard output.
std::string outputName(const std::string& output) { return output == "-" ? std::string("標準出力") : output; }

CliError interrupted(int signal, const std::string& output) {
    if (isStreamTarget(output))
        return CliError(128 + signal,
                        "中断しました。" + outputName(output) + " への書き込みは途中で止まっています");
    return CliError(128 + signal, "中断しました。" + output + " は書き込まれていません");
}

// Column number as typed (1 = first header field), or the window's default
// choice. The grid column of header field i is i, since grid column 0 holds
// the line numbers.
std::size_t chooseColumn(const char* option, const std::optional<ColumnNumber>& typed, PageColumn which,
                         std::size_t headerFields) {
    if (!typed) return defaultColumn(which, headerFields);
    if (typed->value < 1 || typed->value > headerFields)
        refuse(std::string(option) + " " + typed->typed + " は範囲外です: 見出し行の項目は " +
               std::to_string(headerFields) + " 個なので 1〜" + std::to_string(headerFields) +
               " を指定してください");
    return static_cast<std::size_t>(typed->value);
}

// What the command line says for a problem the page checks found.
std::string refusal(const PageInputCheck& check) {
    using enum PageInputProblem;
    const char* const options[] = {"--title", "--copyright", "--line-break"};
    const char* option = options[static_cast<int>(check.text)];
    switch (check.problem) {
        case EmptyTitle:
            return "タイトル入力ください (--title)";
        case EmptyCopyright:
            return "著作権表示入力ください (--copyright)";
        // Each is one line of the project file; a title taken from a Windows
        // text file ("$(cat title.txt)") brings a CR along.
        case LineBreakInText:
            return std::string(option) + " に改行 (CR, LF) は使えません";
        case Unencodable:
            return unencodableMessage(option, check.character, check.invalidUtf8);
        case None:
        case NoSource:
        case R7WithoutLineBreak:
            break;
    }
    return "internal error: unexpected page check result";
}

// The exception in flight as the tool's error: a read failure names the
// source, a write failure the project file, running out of memory the
// file of the step (`memoryFile`).
[[noreturn]] void rethrowAsCliError(const std::string& source, const std::string& output,
                                    const std::string& memoryFile, const char* memoryText) {
    try {
        throw;
    } catch (const EInOutError& e) {
        // The window's text, then the cause the window shows below it.
        const std::string name = e.path() == source ? source : outputName(output);
        const std::string cause = ioErrorCause(e.code(), e.path());
        throw CliError(kExitFileError, name + ": " + e.what() + (cause.empty() ? "" : "。" + cause));
    } catch (const SourceDecodeError& e) {
        // Readable, but not as text the project file can hold.
        throw CliError(kExitUsage, source + ": " + e.what());
    } catch (const SourceChanged& e) {
        // Pages already sent down a stream cannot be taken back.
        if (isStreamTarget(output))
            throw CliError(kExitFileError, e.path() + ": " + e.what() + "。" + outputName(output) +
                                               " への書き込みは途中で止まっています。もう一度実行してください");
        throw CliError(kExitFileError, e.path() + ": " + e.what() + "。" + outputName(output) +
                                           " は書き込まれていません。もう一度実行してください");
    } catch (const std::bad_alloc&) {
        throw CliError(kExitFileError, memoryFile + ": " + memoryText);
    }
}

}  // namespace

void convert(const CliOptions& o, const Hooks& hooks) {
    if (!o.source) refuse(withHelpHint("原料ファイル (SOURCE) が指定されていません"));
    if (!o.output || o.output->empty())
        refuse(withHelpHint("書き出すプロジェクトファイルを -o PROJECT で指定してください"));

    // The generation command's checks, in its order, but for the R7 question,
    // which waits until the source has been read. A text of blanks counts as
    // entered.
    PageInputs in;
    const PageInputCheck check = checkPageInputs(
        true, *o.source, {o.title.value_or(""), o.copyright.value_or(""), o.lineBreak.value_or("")}, in);
    if (!check.ok() && check.problem != PageInputProblem::R7WithoutLineBreak) refuse(refusal(check));

    // From here on Ctrl-C stops the run before or between pages.
    catchInterrupts();
    const std::string& source = *o.source;
    const std::string& output = *o.output;
    if (targetIsTheSource(source, output))
        refuse(outputName(output) +
               ": 原料ファイルと同じファイルです。別のプロジェクトファイルを指定してください");

    // The source is read twice and never held whole: a first pass for what
    // the writer needs before its first page, a second that splits and
    // writes one line at a time. The file stays locked from here to the end.
    std::optional<TwoPassSource> reader;
    const SourceOutline* surveyed = nullptr;
    try {
        reader.emplace(source, o.encoding.value_or(SourceEncoding::Auto));
        surveyed = &reader->survey();
    } catch (...) {
        rethrowAsCliError(source, output, source, "メモリが足りないため読み込めません");
    }
    if (const int sig = interruptSignal()) throw interrupted(sig, output);
    const SourceOutline& outline = *surveyed;
    const std::size_t headerFields = outline.headerFields.size();
    if (!hasDataRow(outline.lines, headerFields))
        refuse(
            source +
            ": データ行がありません。見出し行だけのファイルと空のファイルは変換できません"
            "（ウィンドウでは「グリッドインデックス が範囲を超えています」で読み込みが止まるファイルです）");

    in.titleColumn = chooseColumn("--title-column", o.titleColumn, PageColumn::Title, headerFields);
    in.explanationColumn =
        chooseColumn("--explanation-column", o.explanationColumn, PageColumn::Explanation, headerFields);
    in.keywordColumn = chooseColumn("--keyword-column", o.keywordColumn, PageColumn::Keywords, headerFields);

    // The window asks whether an R7 source may go without forced line breaks;
    // here the question must be answered on the command line: any
    // --line-break, "" too, is the answer.
    if (check.problem == PageInputProblem::R7WithoutLineBreak && !o.lineBreak)
        refuse(source +
               ": R7 の原料ファイルなのに強制改行文字 (--line-break) がありません（R7 では通常 "
               "--line-break \"／\"）。強制改行なしでよければ --line-break \"\" を指定してください");

    if (hooks.betweenPasses) hooks.betweenPasses();
    Progress progress(!o.quiet && stderrIsTerminal(), outline.lines - 1);
    try {
        writeProjectFile(
            output, outline.headerFields, 1 + outline.widestLine, in,
            [&reader](const PageFn& page) { reader->forEachDataRow(page); },
            [&progress] {
                if (const int sig = interruptSignal()) throw Interrupted{sig};
                progress.step();
            },
            true);  // the reader's fields are padded
    } catch (const Interrupted& stop) {
        progress.finish(false);
        throw interrupted(stop.signal, output);
    } catch (...) {
        progress.finish(false);
        rethrowAsCliError(source, output, outputName(output), "メモリが足りないため書き込めません");
    }
    progress.finish(true);
}

}  // namespace rq::cli

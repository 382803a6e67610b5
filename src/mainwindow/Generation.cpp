// The generate command: the checks of the page inputs, the save dialog, and
// the writer call with the progress bar.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <climits>
#include <utility>

#include "text/ReplaceAll.h"
#include "mainwindow/TRowquill.h"
#include "platform/file_io.h"
#include "project/GenerationRules.h"
#include "project/ProjectWriter.h"
#include "ui/Application.h"
#include "ui/ModalWait.h"
#include "ui/RadioGroup.h"
#include "ui/StepProgressBar.h"

namespace rq {

namespace {

// The box a page text is typed into, and its label as the user sees it.
struct Box {
    QLineEdit* edit;
    const char* name;
};

// "「タイトル表示」の文字「😀」(U+1F600) は Shift-JIS で書けません"
QString unencodableText(const char* boxName, char32_t ch) {
    const QString character = QString::fromUcs4(&ch, 1);
    return QStringLiteral("「%1」の文字「%2」(U+%3) は Shift-JIS で書けません")
        .arg(QString::fromUtf8(boxName), character,
             QStringLiteral("%1").arg(static_cast<uint>(ch), 4, 16, QLatin1Char('0')).toUpper());
}

// The boxes the three page texts are typed into, and the read button: where
// a check puts the focus.
struct CheckedControls {
    QLineEdit* title;
    QLineEdit* copyright;
    QLineEdit* lineBreak;
    QWidget* readButton;

    Box boxOf(PageText text) const {
        switch (text) {
            case PageText::Title:
                return {title, "タイトル表示"};
            case PageText::Copyright:
                return {copyright, "著作権表示"};
            case PageText::LineBreak:
                break;
        }
        return {lineBreak, "強制改行文字"};
    }
};

// Says what the check found, in a box, and puts the focus where the user
// can mend it. Returns false when the command stops here.
bool goesOn(const CheckedControls& controls, const PageInputCheck& check) {
    using enum PageInputProblem;
    using ui::MessageBoxFlags;
    const QString caution = QStringLiteral("注意");
    QWidget* focus = nullptr;
    QString text;
    switch (check.problem) {
        case None:
            return true;
        case R7WithoutLineBreak:
            return ui::MessageBox(QStringLiteral("R7の場合強制改行文字は\"／\"でなくていいですか"), caution,
                                  MessageBoxFlags::OkCancel) != ui::MessageBoxResult::Cancel;
        case NoSource:
            ui::MessageBox(QStringLiteral("オリジナルCSVまだ読まれていません"),
                           QStringLiteral("twp変換できません"), MessageBoxFlags::Ok);
            controls.readButton->setFocus();
            return false;
        case EmptyTitle:
            text = QStringLiteral("タイトル入力ください");
            focus = controls.title;
            break;
        case EmptyCopyright:
            text = QStringLiteral("著作権表示入力ください");
            focus = controls.copyright;
            break;
        case LineBreakInText: {
            // The boxes' filter keeps breaks out of what is typed or pasted;
            // this catches text that came another way.
            const Box box = controls.boxOf(check.text);
            text = QStringLiteral("「%1」に改行は入れられません").arg(QString::fromUtf8(box.name));
            focus = box.edit;
            break;
        }
        case Unencodable: {
            const Box box = controls.boxOf(check.text);
            text = unencodableText(box.name, check.character);
            focus = box.edit;
            break;
        }
    }
    ui::MessageBox(text, caution, MessageBoxFlags::Ok);
    focus->setFocus();
    return false;
}

// The grid column of a group's chosen item: item i names header field i + 1,
// which grid column i + 1 shows; 0 when nothing is chosen.
std::size_t chosenColumn(const ui::RadioGroup* g) {
    const int index = g->ItemIndex();
    return index < 0 ? 0 : static_cast<std::size_t>(index) + 1;
}

}  // namespace

std::string TRowquill::Mojitocrlf(const std::string& text, const std::string& search) {
    return StrReplaceAll(text, search, "\r\n");
}

void TRowquill::setChosenColumns(PageInputs& in) const {
    in.titleColumn = chosenColumn(titleGroup_);
    in.explanationColumn = chosenColumn(explanationGroup_);
    in.keywordColumn = chosenColumn(keywordGroup_);
}

void TRowquill::generateCommand() {
    const std::string title = titleEdit_->text().toStdString();
    const std::string copyright = copyrightEdit_->text().toStdString();
    const std::string lineBreak = lineBreakEdit_->text().toStdString();
    PageInputs in;
    const PageInputCheck check =
        checkPageInputs(document_.loaded(), document_.path(), {title, copyright, lineBreak}, in);
    if (!goesOn({titleEdit_, copyrightEdit_, lineBreakEdit_, readButton_}, check)) return;
    if (!saveDialog_.Execute(this)) return;
    if (targetIsTheSource(document_.path(), QFile::encodeName(saveDialog_.FileName).toStdString())) {
        ui::MessageBox(QStringLiteral("「%1」は原料ファイルと同じファイルです。別の名前を指定してください")
                           .arg(saveDialog_.FileName),
                       QStringLiteral("注意"), ui::MessageBoxFlags::Ok);
        return;
    }
    writeProject(saveDialog_.FileName, std::move(in));
}

void TRowquill::writeProject(const QString& fileName, PageInputs in) {
    const SourceTable& table = document_.table();
    // Every run starts the bar at its minimum, so a complete file leaves it
    // full and a failed one where the failure stopped it.
    const std::size_t rows = table.rowCount();
    progressBar_->setMax((rows > INT_MAX ? INT_MAX : static_cast<int>(rows)) - 1);
    progressBar_->setPosition(progressBar_->Min());
    setChosenColumns(in);
    // The pages are written off the window's thread, which shows the pages
    // counted so far; the table cannot change meanwhile (no input).
    std::atomic<int> pages{0};
    const int start = progressBar_->Position();
    const std::string path = QFile::encodeName(fileName).toStdString();
    ui::runModal(
        [&] {
            writeProjectFile(path, table, in, [&pages] { pages.fetch_add(1, std::memory_order_relaxed); });
        },
        [&] { progressBar_->setPosition(start + pages.load(std::memory_order_relaxed)); });
}

}  // namespace rq

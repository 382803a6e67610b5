// The generate command: the checks of the page inputs, the save dialog, and
// the writer call with the progress bar.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <utility>

#include "mainwindow/SourceState.h"
#include "mainwindow/TRowquill.h"
#include "platform/file_io.h"
#include "project/GenerationRules.h"
#include "project/ProjectWriter.h"
#include "ui/Application.h"
#include "ui/ModalWait.h"
#include "ui/RadioGroup.h"
#include "ui/StepProgressBar.h"
#include "ui/StringGrid.h"

namespace rq {

namespace {

// The box a page text is typed into, and its label as the user sees it.
struct Box {
    QLineEdit* edit;
    const char* name;
};

Box boxOf(const TRowquill& w, PageText text) {
    switch (text) {
        case PageText::Title:
            return {w.Titleedit, "タイトル表示"};
        case PageText::Copyright:
            return {w.LicenceEdit, "著作権表示"};
        case PageText::LineBreak:
            break;
    }
    return {w.CharForceCRLF, "強制改行文字"};
}

// "「タイトル表示」の文字「😀」(U+1F600) は Shift-JIS で書けません"
QString unencodableText(const char* boxName, char32_t ch) {
    const QString character = QString::fromUcs4(&ch, 1);
    return QStringLiteral("「%1」の文字「%2」(U+%3) は Shift-JIS で書けません")
        .arg(QString::fromUtf8(boxName), character,
             QStringLiteral("%1").arg(static_cast<uint>(ch), 4, 16, QLatin1Char('0')).toUpper());
}

// Says what the check found, in a box, and puts the focus where the user
// can mend it. Returns false when the command stops here.
bool goesOn(TRowquill& w, const PageInputCheck& check) {
    using enum PageInputProblem;
    const QString caution = QStringLiteral("注意");
    QWidget* focus = nullptr;
    QString text;
    switch (check.problem) {
        case None:
            return true;
        case R7WithoutLineBreak:
            return ui::MessageBox(QStringLiteral("R7の場合強制改行文字は\"／\"でなくていいですか"), caution,
                                  ui::MB_OKCANCEL) != ui::IDCANCEL;
        case NoSource:
            ui::MessageBox(QStringLiteral("オリジナルCSVまだ読まれていません"),
                           QStringLiteral("twp変換できません"), ui::MB_OK);
            w.OriginalCSVReadBtn->setFocus();
            return false;
        case EmptyTitle:
            text = QStringLiteral("タイトル入力ください");
            focus = w.Titleedit;
            break;
        case EmptyCopyright:
            text = QStringLiteral("著作権表示入力ください");
            focus = w.LicenceEdit;
            break;
        case LineBreakInText: {
            // The boxes' filter keeps breaks out of what is typed or pasted;
            // this catches text that came another way.
            const Box box = boxOf(w, check.text);
            text = QStringLiteral("「%1」に改行は入れられません").arg(QString::fromUtf8(box.name));
            focus = box.edit;
            break;
        }
        case Unencodable: {
            const Box box = boxOf(w, check.text);
            text = unencodableText(box.name, check.character);
            focus = box.edit;
            break;
        }
    }
    ui::MessageBox(text, caution, ui::MB_OK);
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
    return CommonUtil1.StrReplaceAll(text, search, "\r\n");
}

void TRowquill::setChosenColumns(PageInputs& in) const {
    in.titleColumn = chosenColumn(TitleGroup);
    in.explanationColumn = chosenColumn(ExpGroup);
    in.keywordColumn = chosenColumn(keygroup);
}

void TRowquill::twpGenerateBtnClick() {
    const std::string title = Titleedit->text().toStdString();
    const std::string copyright = LicenceEdit->text().toStdString();
    const std::string lineBreak = CharForceCRLF->text().toStdString();
    PageInputs in;
    const PageInputCheck check = checkPageInputs(
        CsvLoaded, QFile::encodeName(OpenDialog1.FileName).toStdString(), {title, copyright, lineBreak}, in);
    if (!goesOn(*this, check)) return;
    if (!SaveDialog1.Execute(this)) return;
    // Writing over the source (or a link to it) would lose it.
    if (isSameFile(QFile::encodeName(OpenDialog1.FileName).toStdString(),
                   QFile::encodeName(SaveDialog1.FileName).toStdString())) {
        ui::MessageBox(QStringLiteral("「%1」は原料ファイルと同じファイルです。別の名前を指定してください")
                           .arg(SaveDialog1.FileName),
                       QStringLiteral("注意"), ui::MB_OK);
        return;
    }
    twpGenerator(SaveDialog1.FileName, std::move(in));
}

void TRowquill::twpGenerator(const QString& fileName, PageInputs in) {
    // Every run starts the bar at its minimum, so a complete file leaves it
    // full and a failed one where the failure stopped it.
    ProgressBar1->setMax(StringGrid1->RowCount() - 1);
    ProgressBar1->setPosition(ProgressBar1->Min());
    setChosenColumns(in);
    // The pages are written off the window's thread, which shows the pages
    // counted so far; the table cannot change meanwhile (no input).
    std::atomic<int> pages{0};
    const int start = ProgressBar1->Position();
    const std::string path = QFile::encodeName(fileName).toStdString();
    const SourceTable& table = StringGrid1->table();
    ui::runModal(
        [&] {
            writeProjectFile(path, table, in, [&pages] { pages.fetch_add(1, std::memory_order_relaxed); });
        },
        [&] { ProgressBar1->setPosition(start + pages.load(std::memory_order_relaxed)); });
}

}  // namespace rq

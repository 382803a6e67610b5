// The generate command: the checks of the page inputs, the save dialog, and
// the writer call with the progress bar.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <stdexcept>
#include <utility>

#include "mainwindow/SourceState.h"
#include "mainwindow/TRowquill.h"
#include "platform/cp932.h"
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

const QString kCaution = QStringLiteral("注意");

struct BoxText {
    QLineEdit* box;
    const char* name;  // the box's label, as the user sees it
    std::string* bytes;
};

// "「タイトル表示」の文字「😀」(U+1F600) は Shift-JIS で書けません"
QString unencodableText(const char* boxName, char32_t ch) {
    const QString character = QString::fromUcs4(&ch, 1);
    return QStringLiteral("「%1」の文字「%2」(U+%3) は Shift-JIS で書けません")
        .arg(QString::fromUtf8(boxName), character,
             QStringLiteral("%1").arg(static_cast<uint>(ch), 4, 16, QLatin1Char('0')).toUpper());
}

// Converts the three boxes to CP932; returns the first box that holds a
// character CP932 lacks (its message in `message`), or nullptr.
QLineEdit* encodeBoxes(const TRowquill& w, PageInputs& in, QString& message) {
    const BoxText boxes[] = {{w.Titleedit, "タイトル表示", &in.title},
                             {w.LicenceEdit, "著作権表示", &in.copyright},
                             {w.CharForceCRLF, "強制改行文字", &in.lineBreakText}};
    for (const BoxText& b : boxes) {
        cp932::Encoded e = cp932::fromUtf8(b.box->text().toStdString());
        if (!e.ok()) {
            message = unencodableText(b.name, *e.unencodable);
            return b.box;
        }
        *b.bytes = std::move(e.bytes);
    }
    return nullptr;
}

std::size_t chosenColumn(const ui::RadioGroup* g) {
    const int index = g->ItemIndex();
    return index < 0 ? 0 : static_cast<std::size_t>(index) + 1;
}

}  // namespace

std::string TRowquill::Mojitocrlf(const std::string& text, const std::string& search) {
    return CommonUtil1.StrReplaceAll(text, search, "\r\n");
}

void TRowquill::twpGenerateBtnClick() {
    if (!CsvLoaded) {
        ui::MessageBox(QStringLiteral("オリジナルCSVまだ読まれていません"), QStringLiteral("twp変換できません"), ui::MB_OK);
        OriginalCSVReadBtn->setFocus();
        return;
    }
    if (Titleedit->text().isEmpty()) {
        ui::MessageBox(QStringLiteral("タイトル入力ください"), kCaution, ui::MB_OK);
        Titleedit->setFocus();
        return;
    }
    if (LicenceEdit->text().isEmpty()) {
        ui::MessageBox(QStringLiteral("著作権表示入力ください"), kCaution, ui::MB_OK);
        LicenceEdit->setFocus();
        return;
    }
    // One line each in the project file. The boxes' filter keeps breaks out
    // of what is typed or pasted; this catches text that came another way.
    const std::pair<QLineEdit*, const char*> oneLineBoxes[] = {{Titleedit, "タイトル表示"},
                                                               {LicenceEdit, "著作権表示"}};
    for (const auto& [box, name] : oneLineBoxes) {
        const QString text = box->text();
        if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
            ui::MessageBox(QStringLiteral("「%1」に改行は入れられません").arg(QString::fromUtf8(name)), kCaution,
                           ui::MB_OK);
            box->setFocus();
            return;
        }
    }
    PageInputs in;
    QString message;
    if (QLineEdit* box = encodeBoxes(*this, in, message)) {
        ui::MessageBox(message, kCaution, ui::MB_OK);
        box->setFocus();
        return;
    }
    if (isR7Source(QFile::encodeName(OpenDialog1.FileName).toStdString()) &&
        trimControls(in.lineBreakText).empty()) {
        const int answer = ui::MessageBox(QStringLiteral("R7の場合強制改行文字は\"／\"でなくていいですか"),
                                          kCaution, ui::MB_OKCANCEL);
        if (answer == ui::IDCANCEL) return;
    }
    if (!SaveDialog1.Execute(this)) return;
    // Writing over the source (or a link to it) would lose it.
    if (isSameFile(QFile::encodeName(OpenDialog1.FileName).toStdString(),
                   QFile::encodeName(SaveDialog1.FileName).toStdString())) {
        ui::MessageBox(QStringLiteral("「%1」は原料ファイルと同じファイルです。別の名前を指定してください")
                           .arg(SaveDialog1.FileName),
                       kCaution, ui::MB_OK);
        return;
    }
    twpGenerator(SaveDialog1.FileName);
}

void TRowquill::twpGenerator(const QString& fileName) {
    // Every run starts the bar at its minimum, so a complete file leaves it
    // full and a failed one where the failure stopped it.
    ProgressBar1->setMax(StringGrid1->RowCount() - 1);
    ProgressBar1->setPosition(ProgressBar1->Min());
    PageInputs in;
    QString message;
    if (encodeBoxes(*this, in, message)) throw std::runtime_error(message.toStdString());
    in.titleColumn = chosenColumn(TitleGroup);
    in.explanationColumn = chosenColumn(ExpGroup);
    in.keywordColumn = chosenColumn(keygroup);
    // The pages are written off the window's thread, which shows the pages
    // counted so far; the table cannot change meanwhile (no input).
    std::atomic<int> pages{0};
    const int start = ProgressBar1->Position();
    const std::string path = QFile::encodeName(fileName).toStdString();
    const SourceTable& table = StringGrid1->table();
    ui::runModal([&] { writeProjectFile(path, table, in, [&pages] { pages.fetch_add(1, std::memory_order_relaxed); }); },
                 [&] { ProgressBar1->setPosition(start + pages.load(std::memory_order_relaxed)); });
}

}  // namespace rq

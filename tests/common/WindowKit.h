#pragma once
// The window tests' kit: every message box and file dialog answered by the
// test (HookedDialogs), the scratch folder and file helpers in Qt's terms,
// and readable failure output for Qt strings.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <deque>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "GridTerms.h"
#include "TestFiles.h"
#include "ui/Application.h"
#include "ui/FileDialog.h"
#include "ui/OsPath.h"
#include "ui/RadioGroup.h"
#include "ui/StepProgressBar.h"
#include "ui/StringGrid.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join("|").toStdString() << ']';
}

namespace rqtest {

// The program's own conversion between Qt's names and the system's.
using rq::ui::osPath;
using rq::ui::qtPath;

// The scratch folder (TestFiles.h) with names in Qt's terms.
class ScratchFolder : public rq::testing::ScratchDir {
public:
    QString qtPath() const { return rqtest::qtPath(path()); }
    QString filePath(const QString& name) const { return rqtest::qtPath(*this / osPath(name)); }
};

inline QString writeBytes(const QString& path, std::string_view bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

// The file's bytes; "<missing>" when it cannot be read.
inline std::string readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    const QByteArray all = f.readAll();
    return std::string(all.constData(), static_cast<std::size_t>(all.size()));
}

// The descendant of `parent` named `name` (its object name, which the layout
// and the end-to-end tests know it by); fails the test when there is none.
template <class T>
T* named(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (found == nullptr) ADD_FAILURE() << "no control named " << name;
    return found;
}

// The main window's controls and menu items, each under its object name.
struct Controls {
    explicit Controls(const QObject& window)
        : StringGrid1(named<rq::ui::StringGrid>(window, "StringGrid1")),
          OriginalCSVReadBtn(named<QPushButton>(window, "OriginalCSVReadBtn")),
          twpGenerateBtn(named<QPushButton>(window, "twpGenerateBtn")),
          BitBtn1(named<QPushButton>(window, "BitBtn1")),
          LabelBtn(named<QToolButton>(window, "LabelBtn")),
          TitleGroup(named<rq::ui::RadioGroup>(window, "TitleGroup")),
          ExpGroup(named<rq::ui::RadioGroup>(window, "ExpGroup")),
          keygroup(named<rq::ui::RadioGroup>(window, "keygroup")),
          Titleedit(named<QLineEdit>(window, "Titleedit")),
          LicenceEdit(named<QLineEdit>(window, "LicenceEdit")),
          CharForceCRLF(named<QLineEdit>(window, "CharForceCRLF")),
          Label1(named<QLabel>(window, "Label1")),
          Label2(named<QLabel>(window, "Label2")),
          Label3(named<QLabel>(window, "Label3")),
          ProgressBar1(named<rq::ui::StepProgressBar>(window, "ProgressBar1")),
          OriginalCSV1(named<QMenu>(window, "OriginalCSV1")),
          Encoding1(named<QMenu>(window, "Encoding1")),
          Help1(named<QMenu>(window, "Help1")),
          OriginalCSV2(named<QAction>(window, "OriginalCSV2")),
          twp1(named<QAction>(window, "twp1")),
          PagePreview1(named<QAction>(window, "PagePreview1")),
          Exit1(named<QAction>(window, "Exit1")),
          Rowquill1(named<QAction>(window, "Rowquill1")),
          About1(named<QAction>(window, "About1")),
          EncodingAuto1(named<QAction>(window, "EncodingAuto1")),
          EncodingShiftJis1(named<QAction>(window, "EncodingShiftJis1")),
          EncodingUtf81(named<QAction>(window, "EncodingUtf81")) {}

    rq::ui::StringGrid* StringGrid1;
    QPushButton* OriginalCSVReadBtn;
    QPushButton* twpGenerateBtn;
    QPushButton* BitBtn1;
    QToolButton* LabelBtn;
    rq::ui::RadioGroup* TitleGroup;
    rq::ui::RadioGroup* ExpGroup;
    rq::ui::RadioGroup* keygroup;
    QLineEdit* Titleedit;
    QLineEdit* LicenceEdit;
    QLineEdit* CharForceCRLF;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    rq::ui::StepProgressBar* ProgressBar1;
    QMenu* OriginalCSV1;
    QMenu* Encoding1;
    QMenu* Help1;
    QAction* OriginalCSV2;
    QAction* twp1;
    QAction* PagePreview1;
    QAction* Exit1;
    QAction* Rowquill1;
    QAction* About1;
    QAction* EncodingAuto1;
    QAction* EncodingShiftJis1;
    QAction* EncodingUtf81;
};

// The grid as clear() leaves it: one blank cell, no fixed row or column,
// the default column width.
inline void expectClearedGrid(const rq::ui::StringGrid& g) {
    EXPECT_EQ(rqtest::GridTerms(g).rowCount(), 1);
    EXPECT_EQ(rqtest::GridTerms(g).colCount(), 1);
    EXPECT_EQ(rqtest::GridTerms(g).fixedRows(), 0);
    EXPECT_EQ(rqtest::GridTerms(g).fixedCols(), 0);
    EXPECT_EQ(rqtest::GridTerms(g).cell(0, 0), "");
    EXPECT_EQ(rqtest::GridTerms(g).colWidth(0), 64);
}

// For its lifetime, every message box of the code under test is recorded
// and answered from `boxAnswers` (OK when it is empty), and every open or
// save dialog is counted and answered from its queue (an empty queue or a
// null QString cancels). The hooks go when the object goes.
class HookedDialogs {
public:
    HookedDialogs() {
        rq::ui::setMessageBoxHook([this](const rq::ui::MessageBoxCall& call) {
            boxes.push_back(call);
            if (boxAnswers.empty()) return rq::ui::MessageBoxResult::Ok;
            const rq::ui::MessageBoxResult answer = boxAnswers.front();
            boxAnswers.pop_front();
            return answer;
        });
        rq::ui::FileDialog::setHook([this](const rq::ui::FileDialog& d) -> QString {
            dialogTitles.push_back(d.Title);
            const bool open = d.kind() == rq::ui::FileDialog::Kind::Open;
            (open ? openCalls : saveCalls)++;
            std::deque<QString>& q = open ? openAnswers : saveAnswers;
            if (q.empty()) return QString();
            QString answer = q.front();
            q.pop_front();
            return answer;
        });
    }
    ~HookedDialogs() {
        rq::ui::FileDialog::setHook({});
        rq::ui::setMessageBoxHook({});
    }
    HookedDialogs(const HookedDialogs&) = delete;
    HookedDialogs& operator=(const HookedDialogs&) = delete;

    QStringList boxTexts() const {
        QStringList out;
        for (const auto& b : boxes) out << b.text;
        return out;
    }

    std::vector<rq::ui::MessageBoxCall> boxes;
    std::deque<rq::ui::MessageBoxResult> boxAnswers;
    std::deque<QString> openAnswers, saveAnswers;
    int openCalls = 0, saveCalls = 0;
    std::vector<QString> dialogTitles;  // of every dialog shown, in order
};

}  // namespace rqtest

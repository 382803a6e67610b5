#pragma once
// A main window with its dialogs and message boxes answered by the test
// (WindowKit.h), and a snapshot of everything a read can change.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QToolButton>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/TRowquill.h"
#include "ui/Application.h"
#include "ui/RadioGroup.h"
#include "ui/StepProgressBar.h"
#include "ui/StringGrid.h"
#include "WindowKit.h"

namespace rqtest {

// A header and two rows; the first explanation holds "／" (81 5E).
inline const std::string kAppleAndPear =
    "Name,Text,Keys,Price\r\nApple,A red\x81\x5e"
    "fruit,fruit,120\r\nPear,Green,pear,90\r\n";

// Shows `w` as the active window, as a user's click would leave it.
inline void showActive(QWidget& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

inline std::unique_ptr<rq::TRowquill> newMainWindow() {
    rq::ui::setApplicationTitle(QStringLiteral("Rowquill"));
    return std::make_unique<rq::TRowquill>();
}

// A main window in a scratch folder of its own, its dialogs and boxes
// answered by the test; `ui` holds its controls.
struct Session : HookedDialogs {
    ScratchFolder dir;
    std::unique_ptr<rq::TRowquill> w = newMainWindow();
    Controls ui{*w};

    ~Session() { w.reset(); }

    QString path(const QString& name) const { return dir.filePath(name); }
    QString file(const QString& name, std::string_view bytes) const { return writeBytes(path(name), bytes); }

    // Clicks the read button, the dialog answering `name`.
    void read(const QString& name) {
        openAnswers.push_back(name);
        ui.OriginalCSVReadBtn->click();
    }
    void generate() { ui.twpGenerateBtn->click(); }
    void setTexts(const QString& title, const QString& copyright, const QString& lineBreak) {
        ui.Titleedit->setText(title);
        ui.LicenceEdit->setText(copyright);
        ui.CharForceCRLF->setText(lineBreak);
    }
};

// For its lifetime, a lock on the file through an open file description of
// its own, as another program's would be. A writer's lock makes a read of
// the file fail with the sharing violation; a reader's lock lets the file
// be read but not replaced.
class HeldByAnotherProgram {
public:
    enum class As { Writer, Reader };
    explicit HeldByAnotherProgram(const QString& path, As as = As::Writer)
        : fd_(::open(QFile::encodeName(path).constData(), as == As::Writer ? O_RDWR : O_RDONLY)) {
        struct flock lock {};
        lock.l_type = as == As::Writer ? F_WRLCK : F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (fd_ < 0 || fcntl(fd_, F_OFD_SETLK, &lock) != 0)
            ADD_FAILURE() << "cannot lock " << path.toStdString();
    }
    ~HeldByAnotherProgram() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldByAnotherProgram(const HeldByAnotherProgram&) = delete;
    HeldByAnotherProgram& operator=(const HeldByAnotherProgram&) = delete;

private:
    int fd_;
};

inline QStringList items(const rq::ui::RadioGroup* g) {
    QStringList out;
    for (int i = 0; i < g->itemCount(); ++i) out << g->item(i);
    return out;
}

// Everything the read command may change, for "nothing changed" checks.
struct ReadState {
    int rows = 0, cols = 0, fixedRows = 0, fixedCols = 0;
    std::vector<QStringList> cells;  // row by row, grid terms
    std::vector<int> widths, heights;
    std::vector<QStringList> groupItems;
    std::vector<int> indexes;
    bool labelVisible = false;
    QString labelText;
    bool csvLoaded = false;

    static ReadState of(const rq::TRowquill& w) {
        ReadState s;
        const Controls ui(w);
        const rq::ui::StringGrid& g = *ui.StringGrid1;
        s.rows = rqtest::GridTerms(g).rowCount();
        s.cols = rqtest::GridTerms(g).colCount();
        s.fixedRows = rqtest::GridTerms(g).fixedRows();
        s.fixedCols = rqtest::GridTerms(g).fixedCols();
        for (int r = 0; r < s.rows; ++r) {
            QStringList row;
            for (int c = 0; c < s.cols; ++c) row << rqtest::GridTerms(g).cell(c, r);
            s.cells.push_back(row);
            s.heights.push_back(rqtest::GridTerms(g).rowHeight(r));
        }
        for (int c = 0; c < s.cols; ++c) s.widths.push_back(rqtest::GridTerms(g).colWidth(c));
        for (const rq::ui::RadioGroup* grp : {ui.TitleGroup, ui.ExpGroup, ui.keygroup}) {
            s.groupItems.push_back(items(grp));
            s.indexes.push_back(grp->ItemIndex());
        }
        s.labelVisible = ui.LabelBtn->isVisibleTo(ui.LabelBtn->parentWidget());
        s.labelText = ui.LabelBtn->text();
        s.csvLoaded = w.document().loaded();
        return s;
    }
    bool operator==(const ReadState&) const = default;
};

inline void PrintTo(const ReadState& s, std::ostream* os) {
    *os << s.rows << "x" << s.cols << " fixed " << s.fixedRows << "/" << s.fixedCols << " label "
        << s.labelVisible << " '" << s.labelText.toStdString() << "' loaded " << s.csvLoaded;
}

}  // namespace rqtest

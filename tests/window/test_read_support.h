#pragma once
// A main window with its dialogs and message boxes answered by the test:
// the open and save dialogs return names the test queues (a null QString
// cancels), every message box is recorded and answered from a queue (OK when
// the queue is empty). Also a snapshot of everything a read can change.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/SourceState.h"
#include "mainwindow/TRowquill.h"
#include "ui/Application.h"
#include "ui/FileDialog.h"
#include "ui/RadioGroup.h"
#include "ui/StepProgressBar.h"
#include "ui/StringGrid.h"

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }

namespace rqtest {

inline QString writeBytes(const QString& path, std::string_view bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

inline std::string readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    const QByteArray all = f.readAll();
    return std::string(all.constData(), static_cast<std::size_t>(all.size()));
}

struct Session {
    QTemporaryDir dir;
    std::unique_ptr<rq::TRowquill> w;
    std::deque<QString> openAnswers, saveAnswers;
    int openCalls = 0, saveCalls = 0;
    std::vector<rq::ui::MessageBoxCall> boxes;
    std::deque<int> boxAnswers;

    Session() {
        rq::ui::FileDialog::setHook([this](const rq::ui::FileDialog& d) -> QString {
            const bool open = d.kind() == rq::ui::FileDialog::Kind::Open;
            (open ? openCalls : saveCalls)++;
            std::deque<QString>& q = open ? openAnswers : saveAnswers;
            if (q.empty()) return QString();
            QString answer = q.front();
            q.pop_front();
            return answer;
        });
        rq::ui::setMessageBoxHook([this](const rq::ui::MessageBoxCall& call) {
            boxes.push_back(call);
            if (boxAnswers.empty()) return int{rq::ui::IDOK};
            const int answer = boxAnswers.front();
            boxAnswers.pop_front();
            return answer;
        });
        rq::ui::setApplicationTitle(QStringLiteral("Rowquill"));
        w = std::make_unique<rq::TRowquill>();
    }
    ~Session() {
        w.reset();
        rq::ui::FileDialog::setHook({});
        rq::ui::setMessageBoxHook({});
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QString file(const QString& name, std::string_view bytes) const { return writeBytes(path(name), bytes); }

    // Clicks the read button, the dialog answering `name`.
    void read(const QString& name) {
        openAnswers.push_back(name);
        w->OriginalCSVReadBtn->click();
    }
    void generate() { w->twpGenerateBtn->click(); }
    void setTexts(const QString& title, const QString& copyright, const QString& lineBreak) {
        w->Titleedit->setText(title);
        w->LicenceEdit->setText(copyright);
        w->CharForceCRLF->setText(lineBreak);
    }
    QStringList boxTexts() const {
        QStringList out;
        for (const auto& b : boxes) out << b.text;
        return out;
    }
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
        const rq::ui::StringGrid& g = *w.StringGrid1;
        s.rows = g.RowCount();
        s.cols = g.ColCount();
        s.fixedRows = g.FixedRows();
        s.fixedCols = g.FixedCols();
        for (int r = 0; r < s.rows; ++r) {
            QStringList row;
            for (int c = 0; c < s.cols; ++c) row << g.Cell(c, r);
            s.cells.push_back(row);
            s.heights.push_back(g.RowHeight(r));
        }
        for (int c = 0; c < s.cols; ++c) s.widths.push_back(g.ColWidth(c));
        for (const rq::ui::RadioGroup* grp : {w.TitleGroup, w.ExpGroup, w.keygroup}) {
            s.groupItems.push_back(items(grp));
            s.indexes.push_back(grp->ItemIndex());
        }
        s.labelVisible = w.LabelBtn->isVisibleTo(w.LabelBtn->parentWidget());
        s.labelText = w.LabelBtn->text();
        s.csvLoaded = rq::CsvLoaded;
        return s;
    }
    bool operator==(const ReadState&) const = default;
};

inline void PrintTo(const ReadState& s, std::ostream* os) {
    *os << s.rows << "x" << s.cols << " fixed " << s.fixedRows << "/" << s.fixedCols
        << " label " << s.labelVisible << " '" << s.labelText.toStdString() << "' loaded " << s.csvLoaded;
}

// The golden cases (tests/golden/cases.tsv): a fixture, the column
// choices and the three texts, and the project file they give.
struct GoldenCase {
    QString name, source;
    int title, exp, key;
    QString lineBreak, projectTitle, copyright;
};

inline std::vector<GoldenCase> goldenCases() {
    std::vector<GoldenCase> out;
    QFile f(QStringLiteral(ROWQUILL_GOLDEN "/cases.tsv"));
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList v = line.split('\t');
        if (v.size() < 8) continue;
        out.push_back({v[0], v[1], v[2].toInt(), v[3].toInt(), v[4].toInt(), v[5], v[6], v[7]});
    }
    return out;
}

}  // namespace rqtest

// The window against hostile sources, offscreen: the real main window reads
// each file through its read command (the open dialog answered by a hook),
// then a set of interactions is timed on it. Reports, one key=value line per
// case:
//   wide header   header_fields=N read_seconds=... core_seconds=...
//                 (core_seconds: SourceTable::load of the same file, the
//                 yardstick: the window's share is read - core)
//   long cells    interaction=<name> small_ms=... huge_ms=...
//                 (the slowest of 5 tries after reading a small file, the
//                 yardstick; after reading a file with a 20 MB header field
//                 and a 20 MB data cell; and after the widest header)
//   page preview  preview_interaction=<name> closed_ms=... open_ms=...
//                 (the slowest of 5 tries of an input that changes the page,
//                 after reading a file with a 100 MB cell in the first data
//                 row, with the page preview closed and open)
//                 preview_idle closed_cpu_ms=... open_cpu_ms=...
//                 (processor time the window takes in one idle second)
//
//   bench_hostile_gui [FIELDS...]      default: 100000 1000000
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_memory.h"
#include "mainwindow/TRowquill.h"
#include "platform/program_dir.h"
#include "source/SourceTable.h"
#include "ui/Application.h"
#include "ui/FileDialog.h"
#include "ui/RadioGroup.h"
#include "ui/StringGrid.h"

namespace {

void writeFile(const QString& path, const std::string& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        std::fprintf(stderr, "bench_hostile_gui: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// The window's controls, by their object names.
rq::ui::StringGrid* grid(const rq::TRowquill& w) {
    return w.findChild<rq::ui::StringGrid*>(QStringLiteral("StringGrid1"));
}
rq::ui::RadioGroup* group(const rq::TRowquill& w, const char* name) {
    return w.findChild<rq::ui::RadioGroup*>(QLatin1String(name));
}

// Reads `path` through the window's read command and waits until the
// window has drawn the result.
double readInWindow(rq::TRowquill& w, const QString& path) {
    rq::ui::FileDialog::setHook([path](const rq::ui::FileDialog&) { return path; });
    const auto start = std::chrono::steady_clock::now();
    w.findChild<QPushButton*>(QStringLiteral("OriginalCSVReadBtn"))->click();
    QApplication::processEvents();
    w.repaint();
    const double s = rqbench::secondsSince(start);
    rq::ui::FileDialog::setHook({});
    return s;
}

// Milliseconds from sending an input to the window having drawn its answer.
double answerMs(rq::TRowquill& w, const std::function<void()>& input) {
    const auto start = std::chrono::steady_clock::now();
    input();
    QApplication::processEvents();
    w.repaint();
    return rqbench::secondsSince(start) * 1000.0;
}

void key(QWidget* target, Qt::Key k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

void click(QWidget* target, QPoint at) {
    const QPointF p(at);
    QMouseEvent press(QEvent::MouseButtonPress, p, target->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, target->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

void wheel(QWidget* target, QPoint angle) {
    const QPointF at(20, 20);
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

struct Interaction {
    const char* name;
    std::function<void(rq::TRowquill&, int)> run;  // the try number varies the input
};

const Interaction kInteractions[] = {
    {"grid_wheel",
     [](rq::TRowquill& w, int i) { wheel(grid(w)->viewport(), QPoint(0, i % 2 ? 120 : -120)); }},
    {"grid_wheel_sideways",
     [](rq::TRowquill& w, int i) { wheel(grid(w)->viewport(), QPoint(i % 2 ? 120 : -120, 0)); }},
    {"grid_scroll_right",
     [](rq::TRowquill& w, int i) {
         QScrollBar* bar = grid(w)->horizontalScrollBar();
         bar->setValue(i % 2 ? bar->maximum() : bar->minimum() + bar->pageStep() / 2);
     }},
    {"grid_key_right", [](rq::TRowquill& w, int i) { key(grid(w), i % 2 ? Qt::Key_Right : Qt::Key_Left); }},
    {"radio_click",
     [](rq::TRowquill& w, int i) {
         rq::ui::RadioGroup* g = group(w, "TitleGroup");
         click(g->itemViewport(), g->itemRect(i % 2).center());
     }},
    {"radio_wheel",
     [](rq::TRowquill& w, int i) {
         wheel(group(w, "ExpGroup")->itemViewport(), QPoint(0, i % 2 ? 120 : -120));
     }},
};

std::vector<double> slowestAnswers(rq::TRowquill& w) {
    std::vector<double> out;
    for (const Interaction& in : kInteractions) {
        double worst = 0;
        for (int i = 0; i < 5; ++i) worst = std::max(worst, answerMs(w, [&] { in.run(w, i); }));
        out.push_back(worst);
    }
    return out;
}

// Inputs that change the page the preview shows: the row (between the row
// with the 100 MB cell and a short one), the explanation column (the same),
// a break text typed and taken back.
const Interaction kPreviewInteractions[] = {
    {"grid_key_down_up", [](rq::TRowquill& w, int i) { key(grid(w), i % 2 ? Qt::Key_Up : Qt::Key_Down); }},
    {"radio_click_explanation",
     [](rq::TRowquill& w, int i) {
         rq::ui::RadioGroup* g = group(w, "ExpGroup");
         click(g->itemViewport(), g->itemRect(i % 2 ? 1 : 0).center());
     }},
    {"type_break_text",
     [](rq::TRowquill& w, int i) {
         auto* box = w.findChild<QLineEdit*>(QStringLiteral("CharForceCRLF"));
         QKeyEvent press(QEvent::KeyPress, i % 2 ? Qt::Key_Backspace : Qt::Key_X, Qt::NoModifier,
                         i % 2 ? QString() : QStringLiteral("x"));
         QApplication::sendEvent(box, &press);
     }},
};

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Processor time of one second of the event loop with nothing to do.
double idleSecondCpuMs() {
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    const double before = processCpuMs();
    loop.exec();
    return processCpuMs() - before;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    rq::overrideProgramFolder(QFile::encodeName(dir.path()).toStdString() + "/");
    rq::ui::setMessageBoxHook([](const rq::ui::MessageBoxCall& call) {
        std::fprintf(stderr, "bench_hostile_gui: box: %s\n", qPrintable(call.text));
        return rq::ui::MessageBoxResult::Ok;
    });
    rq::ui::setApplicationTitle(QStringLiteral("Rowquill"));

    std::vector<int> widths;
    for (int i = 1; i < argc; ++i) widths.push_back(std::atoi(argv[i]));
    if (widths.empty()) widths = {100000, 1000000};

    std::vector<double> wideAnswers;
    for (const int fields : widths) {
        std::string header, data;
        for (int i = 0; i < fields; ++i) {
            header += (i ? ",f" : "f") + std::to_string(i);
            data += (i ? "," : "") + std::to_string(i % 97);
        }
        const QString path = dir.filePath(QStringLiteral("wide.csv"));
        writeFile(path, header + "\r\n" + data + "\r\n");
        auto start = std::chrono::steady_clock::now();
        const rq::SourceTable core = rq::SourceTable::load(QFile::encodeName(path).toStdString());
        const double coreSeconds = rqbench::secondsSince(start);
        auto w = std::make_unique<rq::TRowquill>();
        w->show();
        QApplication::processEvents();
        const double readSeconds = readInWindow(*w, path);
        std::printf("header_fields=%d read_seconds=%.3f core_seconds=%.3f items=%d cols=%d\n", fields,
                    readSeconds, coreSeconds, group(*w, "keygroup")->itemCount(), static_cast<int>(grid(*w)->table().colCount()));
        std::fflush(stdout);
        grid(*w)->setFocus();
        wideAnswers = slowestAnswers(*w);
    }

    const std::string huge(20u << 20, 'x');
    const QString small = dir.filePath(QStringLiteral("small.csv"));
    writeFile(small, "Name,Text,Key\r\na,b,c\r\nd,e,f\r\n");
    const QString longCells = dir.filePath(QStringLiteral("long.csv"));
    writeFile(longCells, "Name," + huge + ",Key\r\na," + huge + ",c\r\nd,e,f\r\n");

    std::vector<std::vector<double>> results;
    for (const QString& path : {small, longCells}) {
        auto w = std::make_unique<rq::TRowquill>();
        w->show();
        QApplication::processEvents();
        readInWindow(*w, path);
        grid(*w)->setFocus();
        results.push_back(slowestAnswers(*w));
    }
    for (std::size_t i = 0; i < std::size(kInteractions); ++i)
        std::printf("interaction=%s small_ms=%.1f huge_ms=%.1f wide_ms=%.1f\n", kInteractions[i].name,
                    results[0][i], results[1][i], wideAnswers.empty() ? 0.0 : wideAnswers[i]);

    // The page preview after a 100 MB cell: closed, then open.
    const QString hugeCell = dir.filePath(QStringLiteral("hugecell.csv"));
    writeFile(hugeCell, "Name,Text,Key\r\na," + std::string(100u << 20, 'x') + ",c\r\nd,e,f\r\n");
    auto w = std::make_unique<rq::TRowquill>();
    w->show();
    QApplication::processEvents();
    readInWindow(*w, hugeCell);
    std::vector<double> closed, open;
    double closedIdle = 0, openIdle = 0;
    for (const bool previewOpen : {false, true}) {
        if (previewOpen) {
            w->previewCommand();
            QApplication::processEvents();
        }
        grid(*w)->setFocus();
        grid(*w)->setCurrentCell(1, 1);
        std::vector<double>& out = previewOpen ? open : closed;
        for (const Interaction& in : kPreviewInteractions) {
            double worst = 0;
            for (int i = 0; i < 5; ++i) worst = std::max(worst, answerMs(*w, [&] { in.run(*w, i); }));
            out.push_back(worst);
        }
        (previewOpen ? openIdle : closedIdle) = idleSecondCpuMs();
    }
    for (std::size_t i = 0; i < std::size(kPreviewInteractions); ++i)
        std::printf("preview_interaction=%s closed_ms=%.1f open_ms=%.1f\n", kPreviewInteractions[i].name,
                    closed[i], open[i]);
    std::printf("preview_idle closed_cpu_ms=%.1f open_cpu_ms=%.1f\n", closedIdle, openIdle);
    return 0;
}

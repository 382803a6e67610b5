// rowquill [FILE]: one source file to read at start, nothing else.
#include "app/StartArguments.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <string>

#include "commonutil/DisplayText.h"
#include "ui/Application.h"
#include "ui/OsPath.h"

namespace rq {

StartArguments parseStartArguments(const QStringList& arguments) {
    StartArguments result;
    if (arguments.isEmpty()) return result;
    if (arguments.size() > 1 || arguments.front().startsWith(QLatin1Char('-')) || arguments.front().isEmpty()) {
        result.kind = StartArguments::Kind::Refused;
        result.refused = arguments;
        return result;
    }
    result.kind = StartArguments::Kind::File;
    // The open dialog gives absolute names; a relative one is taken from the
    // folder the program was started in, before anything can change it.
    result.file = QFileInfo(arguments.front()).absoluteFilePath();
    return result;
}

QStringList programArguments(int argc, char** argv) {
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    return arguments;
#else
    // QApplication has already removed its own options from argv.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << ui::qtPath(std::string(argv[i]));
    return arguments;
#endif
}

void refuseStartArguments(const QStringList& refused) {
    QStringList shown;
    for (const QString& a : refused)
        shown << QStringLiteral("「%1」").arg(QString::fromStdString(displayText(ui::osPath(a))));
    ui::MessageBox(QStringLiteral("起動時に渡せるのは、読み込む CSV ファイルの名前 1 つだけです。\n"
                                  "渡されたもの: %1\n"
                                  "使い方: rowquill [ファイル]（「-」で始まる名前は ./-名前 のように渡してください）")
                       .arg(shown.join(QLatin1Char(' '))),
                   QStringLiteral("Rowquill"), ui::MessageBoxFlags::Ok);
}

}  // namespace rq

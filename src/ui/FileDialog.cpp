#include "ui/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>

#include "platform/path_names.h"
#include "ui/OsPath.h"

namespace rq::ui {

namespace {

FileDialog::Hook& hookStore() {
    static FileDialog::Hook hook;
    return hook;
}

// On Windows the system's own open and save dialogs, which Windows users
// know (their columns, their Japanese, their places). They require the
// folder of a typed name to exist, where Qt's widgets let the read report
// the missing folder. Elsewhere Qt's widgets: the dialogs of the desktops
// differ, and the keyboard-driven tests know Qt's.
#ifdef Q_OS_WIN
constexpr bool kSystemDialogs = true;
#else
constexpr bool kSystemDialogs = false;
#endif

QString absoluteName(const QString& name) {
    return name.isEmpty() ? name : QFileInfo(name).absoluteFilePath();
}

}  // namespace

FileDialog::FileDialog(Kind kind) : kind_(kind) {}

void FileDialog::setHook(Hook hook) { hookStore() = std::move(hook); }

// "テキスト|*.txt|CSVファイル|*.csv" -> "テキスト (*.txt)", "CSVファイル (*.csv)".
// Several patterns of one entry are joined by ";" in the "|" form and by
// spaces in Qt's. A description without a pattern ends the list.
QStringList FileDialog::qtFilters() const {
    QStringList out;
    if (Filter.isEmpty()) return out;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        patterns.removeAll(QString());
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

namespace {

// The name typed in Qt's own dialog when it holds a double quote, else
// empty. Qt reads quotes in the name box as a list of names ("a" "b"), so
// `my"notes.csv` would become other names and another file would be read;
// the dialog here takes one file, and a quote is part of its name. (The
// system's dialogs have no such box and give the name whole.)
QString typedName(const QFileDialog& dialog) {
    const auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit == nullptr || !edit->text().contains(QLatin1Char('"'))) return {};
    return dialog.directory().absoluteFilePath(edit->text());
}

}  // namespace

QString FileDialog::choose(QWidget* owner) {
    if (hookStore()) {
        const QString chosen = hookStore()(*this);
        if (chosen.isNull()) return {};
        fileName_ = absoluteName(chosen);
        return fileName_;
    }

    QFileDialog dialog(owner, Title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, !kSystemDialogs);
    // The filter list shows each entry's description alone ("CSVファイル"),
    // without its patterns.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setAcceptMode(kind_ == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // A name that does not exist (yet) is accepted in both kinds; the save
    // dialog asks before replacing an existing file (Qt's default).
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowModality(Qt::ApplicationModal);

    const QStringList filters = qtFilters();
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (FilterIndex >= 1 && FilterIndex <= filters.size())
            dialog.selectNameFilter(filters[FilterIndex - 1]);
    }
    if (!DefaultExt.isEmpty()) dialog.setDefaultSuffix(DefaultExt);
    if (!fileName_.isEmpty()) {
        const QFileInfo info(fileName_);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }

    if (dialog.exec() != QDialog::Accepted) return {};
    const QString typed = typedName(dialog);
    const QStringList files = dialog.selectedFiles();
    if (typed.isEmpty() && files.isEmpty()) return {};
    fileName_ = absoluteName(typed.isEmpty() ? files.front() : typed);
    // With the details hidden, Qt reports the entry by its description.
    const QString chosen = dialog.selectedNameFilter();
    for (qsizetype i = 0; i < filters.size(); ++i) {
        if (filters[i] == chosen || filters[i].startsWith(chosen + QStringLiteral(" ("))) {
            FilterIndex = static_cast<int>(i) + 1;
            break;
        }
    }
    return fileName_;
}

void FileDialog::setFileNameBytes(const std::string& bytes) {
    storedBytes_ = bytes;
    fileName_ = qtPath(nameFromSettingsBytes(bytes));
    storedName_ = fileName_;
}

std::string FileDialog::fileNameBytes() const {
    if (fileName_ == storedName_) return storedBytes_;
    return settingsBytesFromName(osPath(fileName_));
}

}  // namespace rq::ui

#pragma once
// Open and save dialogs that keep their state for the run: the chosen file
// name and filter entry replace the dialog's own when the user confirms;
// a cancelled dialog changes neither. Filters come as one string of
// "description|pattern|description|pattern" pairs.
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace rq::ui {

class FileDialog {
public:
    enum class Kind { Open, Save };
    explicit FileDialog(Kind kind);

    QString Title;        // empty: the dialog's own title
    QString Filter;       // "テキスト|*.txt|CSVファイル|*.csv|..."
    int FilterIndex = 1;  // 1-based: 1 is the first description|pattern pair
    QString DefaultExt;   // without the dot ("twp"); empty for none

    // Shows the dialog modally (the system's own on Windows, Qt's widgets
    // elsewhere), starting from fileName(). Returns the full name the user confirmed, which fileName()
    // and FilterIndex then hold, or a null QString when the user cancelled
    // (nothing changes).
    QString choose(QWidget* owner);

    // The full name the next showing starts from: the last one chosen.
    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& name) { fileName_ = name; }

    // File names as the settings file stores them (settingsBytesFromName in
    // platform/path_names.h: the name's own bytes on POSIX systems, the ANSI
    // code page on Windows). A name set from stored
    // bytes comes back as those very bytes while fileName() still shows it,
    // even when they are no valid text in the locale (a name that is not
    // UTF-8, or a stored value cut inside a character); a name the user
    // chose since comes back encoded from fileName().
    void setFileNameBytes(const std::string& bytes);
    std::string fileNameBytes() const;

    Kind kind() const { return kind_; }
    // "text (pattern)" entries for Qt, in order.
    QStringList qtFilters() const;

    // Test hook: when set, choose() calls it instead of showing a dialog;
    // it returns the chosen name, or a null QString for cancel.
    using Hook = std::function<QString(const FileDialog&)>;
    static void setHook(Hook hook);

private:
    Kind kind_;
    QString fileName_;
    std::string storedBytes_;
    QString storedName_;  // fileName_ as set from storedBytes_
};

}  // namespace rq::ui

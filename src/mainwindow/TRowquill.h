#pragma once
// The main window: one grid for the source table, three column choices,
// three text boxes and the two commands. The source file read last lives in
// the window's SourceDocument; the controls show it and take the user's
// choices. Each control has the object name the layout and the tests know
// it by (StringGrid1, Titleedit, ...).
#include <QMainWindow>
#include <string>

#include "mainwindow/PagePreview.h"
#include "mainwindow/SourceDocument.h"
#include "project/PageInputs.h"
#include "source/SourceFormat.h"
#include "ui/FileDialog.h"

class QPushButton;
class QToolButton;
class QLineEdit;
class QLabel;
class QMenu;
class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QUrl;

namespace rq {

class TAboutBox;

namespace ui {
class StringGrid;
class RadioGroup;
class StepProgressBar;
}  // namespace ui

class TRowquill : public QMainWindow, private PageChoices {
    Q_OBJECT
public:
    // Builds the layout, reads the settings, then makes the About box (hidden).
    explicit TRowquill(QWidget* parent = nullptr);
    // Destroys the About box, then writes the settings.
    ~TRowquill() override;

    // The source file behind the window.
    const SourceDocument& document() const { return document_; }
    // The dialogs keep the names the settings file stores.
    ui::FileDialog& openDialog() { return openDialog_; }
    ui::FileDialog& saveDialog() { return saveDialog_; }
    // "ファイル" › "文字コード": how the next read takes the source's bytes.
    SourceEncoding encodingChoice() const { return encodingChoice_; }

    // The commands, as their buttons and menu items run them.
    void readCommand();      // the open dialog, then readSource()
    void generateCommand();  // the checks, the save dialog, then writeProject()
    void previewCommand();   // shows the page preview (creates it on first use)
    void helpCommand();
    void aboutCommand();
    void exitCommand();

    // The read command after its dialog: reads openDialog().fileName().
    void readSource();
    // Reads a file named from outside the dialog (a drop, the file the
    // program was started with) as if it had been chosen in the open dialog.
    void readFile(const QString& fileName);
    // A drop of these URLs: one local file is read as if chosen in the open
    // dialog; anything else is refused with a box and changes nothing.
    void dropFiles(const QList<QUrl>& urls);
    // Opens the menu bar's first menu, as F10 and a lone Alt do.
    void openMenuBar();
    // Gives the read button the focus, as at start-up.
    void focusReadButton();
    // The page twp作成 would write for a row, shown beside the window (null
    // until first shown).
    QWidget* pagePreview() const { return preview_; }
    // The client area (below the menu bar) holding the controls.
    QWidget* clientArea() const { return client_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildMenu();
    void buildEncodingMenu();
    void buildLayout();
    void wireCommands();
    void setUpDialogs();
    void readSettings();
    void writeSettings();

    // The header's fields as the three column choices, each group set to
    // its default column.
    void offerColumns(const SourceTable& table);
    // The end of a read that succeeded: the table becomes the document's and
    // the grid's, its header the column choices, its name the label's.
    void showTable(const QString& fileName, std::string path, SourceTable table);
    // The boxes of a read refused after the file was read: no data row, or a
    // table larger than the grid can show (`why` says which limit).
    void refuseWithoutDataRow(const QString& fileName);
    void refuseTooLarge(const QString& fileName, const QString& why);
    // Writes the project file from the document with texts the checks passed.
    void writeProject(const QString& fileName, PageInputs inputs);

    // PageChoices: what the page preview and the writer take from the controls.
    void setChosenColumns(PageInputs& in) const override;
    int currentRow() const override;
    QString lineBreakText() const override;

    SourceDocument document_;
    SourceEncoding encodingChoice_ = SourceEncoding::Auto;
    ui::FileDialog openDialog_{ui::FileDialog::Kind::Open};
    ui::FileDialog saveDialog_{ui::FileDialog::Kind::Save};

    // Controls; the object names are in buildMenu() and buildLayout().
    QWidget* client_ = nullptr;
    ui::StringGrid* grid_ = nullptr;
    QPushButton* readButton_ = nullptr;
    QPushButton* generateButton_ = nullptr;
    QPushButton* abortButton_ = nullptr;
    QToolButton* sourceNameButton_ = nullptr;  // the file name under the read button
    ui::RadioGroup* titleGroup_ = nullptr;
    ui::RadioGroup* explanationGroup_ = nullptr;
    ui::RadioGroup* keywordGroup_ = nullptr;
    QLineEdit* titleEdit_ = nullptr;
    QLineEdit* copyrightEdit_ = nullptr;
    QLineEdit* lineBreakEdit_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* copyrightLabel_ = nullptr;
    QLabel* lineBreakLabel_ = nullptr;
    ui::StepProgressBar* progressBar_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QAction* readItem_ = nullptr;
    QMenu* encodingMenu_ = nullptr;
    QAction* generateItem_ = nullptr;
    QAction* previewItem_ = nullptr;
    QAction* exitItem_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QAction* helpItem_ = nullptr;
    QAction* aboutItem_ = nullptr;

    PagePreview* preview_ = nullptr;
    TAboutBox* aboutBox_ = nullptr;  // a child, shown by aboutCommand()
};

}  // namespace rq

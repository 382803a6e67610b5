#pragma once
// The main window: one grid for the source table, three column choices,
// three text boxes and the two commands.
#include <QMainWindow>

#include "commonutil/CommonUtil.h"
#include "project/PageInputs.h"
#include "source/SourceDecoding.h"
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

namespace ui {
class StringGrid;
class RadioGroup;
class StepProgressBar;
}  // namespace ui

class TRowquill : public QMainWindow {
    Q_OBJECT
public:
    explicit TRowquill(QWidget* parent = nullptr);  // builds the layout, then FormCreate
    ~TRowquill() override;                          // FormDestroy first

    // Components, in declaration order.
    ui::FileDialog OpenDialog1{ui::FileDialog::Kind::Open};
    ui::FileDialog SaveDialog1{ui::FileDialog::Kind::Save};
    TCommonUtil CommonUtil1;
    ui::StringGrid* StringGrid1 = nullptr;
    QPushButton* OriginalCSVReadBtn = nullptr;
    ui::RadioGroup* TitleGroup = nullptr;
    ui::RadioGroup* ExpGroup = nullptr;
    QPushButton* twpGenerateBtn = nullptr;
    ui::RadioGroup* keygroup = nullptr;
    QLineEdit* Titleedit = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* LicenceEdit = nullptr;
    ui::StepProgressBar* ProgressBar1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QMenu* OriginalCSV1 = nullptr;
    QAction* twp1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* OriginalCSV2 = nullptr;
    QLineEdit* CharForceCRLF = nullptr;
    QLabel* Label3 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Rowquill1 = nullptr;
    QAction* About1 = nullptr;
    QToolButton* LabelBtn = nullptr;
    // "ページのプレビュー": the page twp作成 writes for the current row.
    QAction* PagePreview1 = nullptr;
    // "ファイル" › "文字コード": how the next read takes the source's bytes.
    QMenu* Encoding1 = nullptr;
    QAction* EncodingAuto1 = nullptr;
    QAction* EncodingShiftJis1 = nullptr;
    QAction* EncodingUtf81 = nullptr;
    SourceEncoding SourceEncodingChoice = SourceEncoding::Auto;

    // Methods, in declaration order.
    void iniread();
    void iniwrite();
    std::string Mojitocrlf(const std::string& text, const std::string& search);
    void RereadCSV(const QString& fileName);
    void OriginalCSVReadBtnClick();
    void twpGenerateBtnClick();
    // Writes the project file from the grid with texts the checks passed.
    void twpGenerator(const QString& fileName, PageInputs inputs);
    void FormCreate();
    void FormDestroy();
    void Exit1Click();
    void About1Click();
    void Rowquill1Click();

    // The read command after its dialog: reads OpenDialog1.FileName (also
    // what a dropped file runs).
    void readSource();
    // A drop of these URLs: one local file is read as if chosen in the open
    // dialog; anything else is refused with a box and changes nothing.
    void dropFiles(const QList<QUrl>& urls);
    // Opens the menu bar's first menu, as F10 and a lone Alt do.
    void openMenuBar();
    // Shows the page preview window (creates it on first use).
    void PagePreview1Click();
    QWidget* pagePreview() const { return preview_; }

    // The client area (below the menu bar) holding the controls.
    QWidget* clientArea() const { return client_; }
    // Sets the three columns of `in` to the radio groups' choices.
    void setChosenColumns(PageInputs& in) const;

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

    QWidget* client_ = nullptr;
    QWidget* preview_ = nullptr;
    bool destroyed_ = false;
};

// The main window of the run (empty until created).
extern TRowquill* Rowquill;

}  // namespace rq

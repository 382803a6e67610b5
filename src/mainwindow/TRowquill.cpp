#include "mainwindow/TRowquill.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>
#include <climits>
#include <iterator>
#include <tuple>

#include "mainwindow/SourceState.h"
#include "ui/AnchorLayout.h"
#include "ui/Application.h"
#include "ui/GuardedCommand.h"
#include "ui/ModalWait.h"
#include "ui/OneLineValidator.h"
#include "ui/ProgramIcon.h"
#include "ui/RadioGroup.h"
#include "ui/StepProgressBar.h"
#include "ui/StringGrid.h"
#include "ui/TabChain.h"

namespace rq {

TRowquill* Rowquill = nullptr;

namespace {

// The client area the layout was drawn for; anchors keep distances to it.
constexpr int kClientWidth = 455;
constexpr int kClientHeight = 414;

constexpr unsigned kLeft = ui::kAnchorLeft;
constexpr unsigned kTop = ui::kAnchorTop;
constexpr unsigned kRight = ui::kAnchorRight;
constexpr unsigned kBottom = ui::kAnchorBottom;

// The abort button's picture: a red diagonal cross; Qt greys it when the
// button is disabled.
QIcon abortIcon() {
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal unit = size / 16.0;
        QPen pen(QColor(192, 0, 0), 2.4 * unit, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(3.5, 3.5) * unit, QPointF(12.5, 12.5) * unit);
        p.drawLine(QPointF(12.5, 3.5) * unit, QPointF(3.5, 12.5) * unit);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPushButton* commandButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Enter clicks the button that has the focus, as on the classic
    // platform; there is no window-wide default button (no dialog here).
    b->setAutoDefault(true);
    b->setDefault(false);
    return b;
}

// The copyright box is for direct input: taking the focus ends any
// composition and asks the input method to close where the platform can.
// The input method stays enabled, so the user can still switch it on for
// Japanese text.
class DirectInputEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        QInputMethod* im = QGuiApplication::inputMethod();
        im->commit();
        im->hide();
    }
};

QLineEdit* editBox(QWidget* parent, const char* name, bool directInput) {
    QLineEdit* e = directInput ? new DirectInputEdit(parent) : new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(INT_MAX);
    e->setFrame(true);
    e->setAttribute(Qt::WA_InputMethodEnabled, true);
    if (directInput) e->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
    return e;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setFocusPolicy(Qt::NoFocus);
    return l;
}

QAction* menuItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setShortcuts({});
    a->setMenuRole(QAction::NoRole);  // keeps "About" in its menu everywhere
    return a;
}

}  // namespace

TRowquill::TRowquill(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Rowquill"));
    setWindowTitle(QStringLiteral("Rowquill"));
    setWindowIcon(ui::programIcon());
    setFont(ui::windowFont(12));
    setAcceptDrops(true);
    buildMenu();
    buildLayout();
    wireCommands();
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    setUpDialogs();
    ui::guarded([this] { FormCreate(); });
}

TRowquill::~TRowquill() {
    if (!destroyed_) {
        destroyed_ = true;
        ui::guarded([this] { FormDestroy(); });
    }
    if (Rowquill == this) Rowquill = nullptr;
}

void TRowquill::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    bar->setNativeMenuBar(false);

    OriginalCSV1 = bar->addMenu(QStringLiteral("ファイル"));
    OriginalCSV1->setObjectName(QStringLiteral("OriginalCSV1"));
    OriginalCSV2 = menuItem(OriginalCSV1, "OriginalCSV2", QStringLiteral("OriginalCSV読み込み"));
    buildEncodingMenu();
    twp1 = menuItem(OriginalCSV1, "twp1", QStringLiteral("twp作成"));
    PagePreview1 = menuItem(OriginalCSV1, "PagePreview1", QStringLiteral("ページのプレビュー"));
    Exit1 = menuItem(OriginalCSV1, "Exit1", QStringLiteral("終了"));

    Help1 = bar->addMenu(QStringLiteral("ヘルプ"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Rowquill1 = menuItem(Help1, "Rowquill1", QStringLiteral("Rowquill\u3000ヘルプ"));
    About1 = menuItem(Help1, "About1", QStringLiteral("About"));

    // Keyboard access to the menu: F10 opens the first menu; a lone Alt
    // puts the menu bar in keyboard mode by itself (the style's Alt
    // navigation). The items get no shortcut and no mnemonic letter.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, [this] { openMenuBar(); });
}

void TRowquill::openMenuBar() {
    if (ui::modalWaitActive()) return;
    menuBar()->setActiveAction(OriginalCSV1->menuAction());
}

void TRowquill::buildEncodingMenu() {
    Encoding1 = OriginalCSV1->addMenu(QStringLiteral("文字コード"));
    Encoding1->setObjectName(QStringLiteral("Encoding1"));
    auto* group = new QActionGroup(Encoding1);
    group->setExclusive(true);
    const auto item = [&](const char* name, const QString& caption, SourceEncoding encoding) {
        QAction* a = menuItem(Encoding1, name, caption);
        a->setCheckable(true);
        a->setChecked(encoding == SourceEncodingChoice);
        group->addAction(a);
        // Holds for the run and applies to the next read.
        connect(a, &QAction::triggered, this, [this, encoding] { SourceEncodingChoice = encoding; });
        return a;
    };
    EncodingAuto1 = item("EncodingAuto1", QStringLiteral("自動判別"), SourceEncoding::Auto);
    EncodingShiftJis1 = item("EncodingShiftJis1", QStringLiteral("Shift-JIS"), SourceEncoding::ShiftJis);
    EncodingUtf81 = item("EncodingUtf81", QStringLiteral("UTF-8"), SourceEncoding::Utf8);
}

void TRowquill::buildLayout() {
    // The client area is what the menu bar leaves of the window; the
    // controls keep their distances to its edges.
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client_);
    auto* anchors = new ui::AnchorLayout(client_, QSize(kClientWidth, kClientHeight));
    const auto place = [anchors](QWidget* w, int left, int top, int width, int height, unsigned edges) {
        anchors->place(w, QRect(left, top, width, height), edges);
    };

    StringGrid1 = new ui::StringGrid(client_);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setFont(ui::windowFont(11));

    OriginalCSVReadBtn = commandButton(client_, "OriginalCSVReadBtn", QStringLiteral("OriginalCSV読み込み"));
    TitleGroup = new ui::RadioGroup(QStringLiteral("タイトル項目"), client_);
    TitleGroup->setObjectName(QStringLiteral("TitleGroup"));
    ExpGroup = new ui::RadioGroup(QStringLiteral("説明項目"), client_);
    ExpGroup->setObjectName(QStringLiteral("ExpGroup"));
    twpGenerateBtn = commandButton(client_, "twpGenerateBtn", QStringLiteral("twp作成"));
    keygroup = new ui::RadioGroup(QStringLiteral("キーワード項目"), client_);
    keygroup->setObjectName(QStringLiteral("keygroup"));

    // Input methods work in all three boxes; the copyright box starts in
    // direct input.
    Titleedit = editBox(client_, "Titleedit", false);
    Label1 = label(client_, "Label1", QStringLiteral("タイトル表示"));
    Label2 = label(client_, "Label2", QStringLiteral("著作権表示"));
    LicenceEdit = editBox(client_, "LicenceEdit", true);
    // Each is one line of the project file.
    Titleedit->setValidator(new ui::OneLineValidator(Titleedit));
    LicenceEdit->setValidator(new ui::OneLineValidator(LicenceEdit));

    ProgressBar1 = new ui::StepProgressBar(client_);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setOrientation(Qt::Horizontal);
    ProgressBar1->setFocusPolicy(Qt::NoFocus);

    BitBtn1 = commandButton(client_, "BitBtn1", QStringLiteral("中止"));
    BitBtn1->setIcon(abortIcon());
    BitBtn1->setIconSize(QSize(16, 16));

    CharForceCRLF = editBox(client_, "CharForceCRLF", false);
    Label3 = label(client_, "Label3", QStringLiteral("強制改行文字"));

    LabelBtn = new QToolButton(client_);
    LabelBtn->setObjectName(QStringLiteral("LabelBtn"));
    LabelBtn->setAutoRaise(false);
    LabelBtn->setFocusPolicy(Qt::NoFocus);
    LabelBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont bold = ui::windowFont(12);
    bold.setBold(true);
    LabelBtn->setFont(bold);
    QPalette maroon = LabelBtn->palette();
    maroon.setColor(QPalette::ButtonText, QColor(128, 0, 0));
    maroon.setColor(QPalette::WindowText, QColor(128, 0, 0));
    LabelBtn->setPalette(maroon);
    LabelBtn->hide();

    place(OriginalCSVReadBtn, 8, 8, 145, 25, kLeft | kTop);
    place(twpGenerateBtn, 168, 8, 121, 25, kLeft | kTop);
    place(BitBtn1, 377, 8, 75, 25, kTop | kRight);
    place(LabelBtn, 8, 32, 145, 17, kLeft | kTop);
    place(StringGrid1, 0, 50, 450, 105, kLeft | kTop | kRight);
    place(TitleGroup, 16, 160, 140, 185, kLeft | kTop);
    place(ExpGroup, 160, 160, 140, 185, kLeft | kTop);
    place(keygroup, 304, 160, 140, 185, kLeft | kTop);
    place(Titleedit, 99, 356, 222, 20, kLeft | kTop | kRight);
    place(CharForceCRLF, 408, 356, 33, 20, kTop | kRight);
    place(LicenceEdit, 99, 380, 346, 20, kLeft | kTop | kRight);
    place(ProgressBar1, 16, 403, 428, 9, kLeft | kRight | kBottom);
    // Labels are as large as their text; the layout's sizes are those of
    // the layout's face, which the metric-compatible fallback matches.
    for (auto [l, left, top, width, edges] :
         {std::tuple{Label1, 16, 358, 63, kLeft | kTop}, std::tuple{Label3, 328, 358, 72, kTop | kRight},
          std::tuple{Label2, 16, 382, 60, kLeft | kTop}}) {
        const QSize text = l->sizeHint();
        // A face of other metrics gets the room its text needs; a rounding
        // pixel of the same face does not move anything.
        const int w = text.width() > width + 1 ? text.width() : width;
        const int h = text.height() > 12 + 1 ? text.height() : 12;
        place(l, left, top, w, h, edges);
    }
}

// A button and its menu item run the same command.
void TRowquill::wireCommands() {
    ui::connectCommand(OriginalCSV2, &QAction::triggered, this, &TRowquill::OriginalCSVReadBtnClick);
    ui::connectCommand(twp1, &QAction::triggered, this, &TRowquill::twpGenerateBtnClick);
    ui::connectCommand(PagePreview1, &QAction::triggered, this, &TRowquill::PagePreview1Click);
    ui::connectCommand(Exit1, &QAction::triggered, this, &TRowquill::Exit1Click);
    ui::connectCommand(Rowquill1, &QAction::triggered, this, &TRowquill::Rowquill1Click);
    ui::connectCommand(About1, &QAction::triggered, this, &TRowquill::About1Click);
    ui::connectCommand(OriginalCSVReadBtn, &QPushButton::clicked, this, &TRowquill::OriginalCSVReadBtnClick);
    ui::connectCommand(twpGenerateBtn, &QPushButton::clicked, this, &TRowquill::twpGenerateBtnClick);
    ui::connectCommand(BitBtn1, &QPushButton::clicked, this, &TRowquill::Exit1Click);
}

void TRowquill::setUpDialogs() {
    OpenDialog1.Title = QStringLiteral("ヘルプ原料ファイル");
    OpenDialog1.Filter =
        QStringLiteral("テキスト|*.txt|CSVファイル|*.csv|R7ファイル|*.r7|すべてのファイル|*.*");
    OpenDialog1.FilterIndex = 2;
    SaveDialog1.Filter = QStringLiteral("tomewright|*.twp");
    SaveDialog1.FilterIndex = 1;
    SaveDialog1.DefaultExt = QStringLiteral("twp");
}

void TRowquill::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape that no control used press nothing.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QMainWindow::keyPressEvent(event);
    }
}

bool TRowquill::focusNextPrevChild(bool next) {
    // The stops in order; a radio group is a stop through its chosen item
    // only, the progress bar never.
    const ui::TabStop stops[] = {
        {StringGrid1, StringGrid1},
        {OriginalCSVReadBtn, OriginalCSVReadBtn},
        {TitleGroup, TitleGroup->chosenButton()},
        {ExpGroup, ExpGroup->chosenButton()},
        {twpGenerateBtn, twpGenerateBtn},
        {keygroup, keygroup->chosenButton()},
        {Titleedit, Titleedit},
        {LicenceEdit, LicenceEdit},
        {BitBtn1, BitBtn1},
        {CharForceCRLF, CharForceCRLF},
    };
    return ui::moveAlongTabChain(this, stops, std::size(stops), next);
}

void TRowquill::FormCreate() {
    iniread();
    CsvLoaded = false;
    setWindowTitle(QStringLiteral("Rowquill Ver.1.00"));
}

void TRowquill::FormDestroy() { iniwrite(); }

void TRowquill::Exit1Click() { close(); }

}  // namespace rq

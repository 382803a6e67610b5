#include "mainwindow/TRowquill.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QFont>
#include <QItemSelectionModel>
#include <QIcon>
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
#include <utility>

#include "ProgramVersion.h"
#include "aboutbox/TAboutBox.h"
#include "ui/AnchorLayout.h"
#include "ui/DirectInputEdit.h"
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

QLineEdit* editBox(QWidget* parent, const char* name, bool directInput) {
    QLineEdit* e = directInput ? new ui::DirectInputEdit(parent) : new QLineEdit(parent);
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
    ui::guarded([this] {
        readSettings();
        setWindowTitle(QStringLiteral("Rowquill ") + QLatin1String(kVersionCaption));
    });
    aboutBox_ = new TAboutBox(this);
    aboutBox_->hide();
}

TRowquill::~TRowquill() {
    delete aboutBox_;
    ui::guarded([this] { writeSettings(); });
    // The grid outlives the document (children go after members): it lets
    // go of the table first.
    grid_->clear();
}

void TRowquill::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    bar->setNativeMenuBar(false);

    fileMenu_ = bar->addMenu(QStringLiteral("ファイル"));
    fileMenu_->setObjectName(QStringLiteral("OriginalCSV1"));
    readItem_ = menuItem(fileMenu_, "OriginalCSV2", QStringLiteral("OriginalCSV読み込み"));
    buildEncodingMenu();
    generateItem_ = menuItem(fileMenu_, "twp1", QStringLiteral("twp作成"));
    previewItem_ = menuItem(fileMenu_, "PagePreview1", QStringLiteral("ページのプレビュー"));
    exitItem_ = menuItem(fileMenu_, "Exit1", QStringLiteral("終了"));

    helpMenu_ = bar->addMenu(QStringLiteral("ヘルプ"));
    helpMenu_->setObjectName(QStringLiteral("Help1"));
    helpItem_ = menuItem(helpMenu_, "Rowquill1", QStringLiteral("Rowquill\u3000ヘルプ"));
    aboutItem_ = menuItem(helpMenu_, "About1", QStringLiteral("About"));

    // Keyboard access to the menu: F10 opens the first menu; a lone Alt
    // puts the menu bar in keyboard mode by itself (the style's Alt
    // navigation). The items get no shortcut and no mnemonic letter.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, [this] { openMenuBar(); });
}

void TRowquill::openMenuBar() {
    if (ui::modalWaitActive()) return;
    menuBar()->setActiveAction(fileMenu_->menuAction());
}

void TRowquill::focusReadButton() { readButton_->setFocus(Qt::ActiveWindowFocusReason); }

void TRowquill::buildEncodingMenu() {
    encodingMenu_ = fileMenu_->addMenu(QStringLiteral("文字コード"));
    encodingMenu_->setObjectName(QStringLiteral("Encoding1"));
    auto* group = new QActionGroup(encodingMenu_);
    group->setExclusive(true);
    // One item a choice, from the table the command line's --encoding
    // shares.
    for (const EncodingChoice& choice : encodingChoices()) {
        QAction* a = menuItem(encodingMenu_, std::string(choice.menuName).c_str(),
                              QString::fromUtf8(choice.menuText.data(), static_cast<qsizetype>(choice.menuText.size())));
        a->setCheckable(true);
        a->setChecked(choice.encoding == encodingChoice_);
        group->addAction(a);
        // Holds for the run and applies to the next read.
        connect(a, &QAction::triggered, this, [this, encoding = choice.encoding] { encodingChoice_ = encoding; });
    }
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

    grid_ = new ui::StringGrid(client_);
    grid_->setObjectName(QStringLiteral("StringGrid1"));
    grid_->setFont(ui::windowFont(11));

    readButton_ = commandButton(client_, "OriginalCSVReadBtn", QStringLiteral("OriginalCSV読み込み"));
    titleGroup_ = new ui::RadioGroup(QStringLiteral("タイトル項目"), client_);
    titleGroup_->setObjectName(QStringLiteral("TitleGroup"));
    explanationGroup_ = new ui::RadioGroup(QStringLiteral("説明項目"), client_);
    explanationGroup_->setObjectName(QStringLiteral("ExpGroup"));
    generateButton_ = commandButton(client_, "twpGenerateBtn", QStringLiteral("twp作成"));
    keywordGroup_ = new ui::RadioGroup(QStringLiteral("キーワード項目"), client_);
    keywordGroup_->setObjectName(QStringLiteral("keygroup"));

    // Input methods work in all three boxes; the copyright box starts in
    // direct input.
    titleEdit_ = editBox(client_, "Titleedit", false);
    titleLabel_ = label(client_, "Label1", QStringLiteral("タイトル表示"));
    copyrightLabel_ = label(client_, "Label2", QStringLiteral("著作権表示"));
    copyrightEdit_ = editBox(client_, "LicenceEdit", true);
    // Each is one line of the project file.
    titleEdit_->setValidator(new ui::OneLineValidator(titleEdit_));
    copyrightEdit_->setValidator(new ui::OneLineValidator(copyrightEdit_));

    progressBar_ = new ui::StepProgressBar(client_);
    progressBar_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar_->setOrientation(Qt::Horizontal);
    progressBar_->setFocusPolicy(Qt::NoFocus);

    abortButton_ = commandButton(client_, "BitBtn1", QStringLiteral("中止"));
    abortButton_->setIcon(abortIcon());
    abortButton_->setIconSize(QSize(16, 16));

    lineBreakEdit_ = editBox(client_, "CharForceCRLF", false);
    lineBreakLabel_ = label(client_, "Label3", QStringLiteral("強制改行文字"));

    sourceNameButton_ = new QToolButton(client_);
    sourceNameButton_->setObjectName(QStringLiteral("LabelBtn"));
    sourceNameButton_->setAutoRaise(false);
    sourceNameButton_->setFocusPolicy(Qt::NoFocus);
    sourceNameButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont bold = ui::windowFont(12);
    bold.setBold(true);
    sourceNameButton_->setFont(bold);
    QPalette maroon = sourceNameButton_->palette();
    maroon.setColor(QPalette::ButtonText, QColor(128, 0, 0));
    maroon.setColor(QPalette::WindowText, QColor(128, 0, 0));
    sourceNameButton_->setPalette(maroon);
    sourceNameButton_->hide();

    place(readButton_, 8, 8, 145, 25, kLeft | kTop);
    place(generateButton_, 168, 8, 121, 25, kLeft | kTop);
    place(abortButton_, 377, 8, 75, 25, kTop | kRight);
    place(sourceNameButton_, 8, 32, 145, 17, kLeft | kTop);
    place(grid_, 0, 50, 450, 105, kLeft | kTop | kRight);
    place(titleGroup_, 16, 160, 140, 185, kLeft | kTop);
    place(explanationGroup_, 160, 160, 140, 185, kLeft | kTop);
    place(keywordGroup_, 304, 160, 140, 185, kLeft | kTop);
    place(titleEdit_, 99, 356, 222, 20, kLeft | kTop | kRight);
    place(lineBreakEdit_, 408, 356, 33, 20, kTop | kRight);
    place(copyrightEdit_, 99, 380, 346, 20, kLeft | kTop | kRight);
    place(progressBar_, 16, 403, 428, 9, kLeft | kRight | kBottom);
    // Labels are as large as their text; the layout's sizes are those of
    // the layout's face, which the metric-compatible fallback matches.
    for (auto [l, left, top, width, edges] : {std::tuple{titleLabel_, 16, 358, 63, kLeft | kTop},
                                              std::tuple{lineBreakLabel_, 328, 358, 72, kTop | kRight},
                                              std::tuple{copyrightLabel_, 16, 382, 60, kLeft | kTop}}) {
        const QSize text = l->sizeHint();
        // A face of other metrics gets the room its text needs; a rounding
        // pixel of the same face does not move anything.
        const int w = text.width() > width + 1 ? text.width() : width;
        const int h = text.height() > 12 + 1 ? text.height() : 12;
        place(l, left, top, w, h, edges);
    }

    // What a screen reader says for each control: the visible text that
    // names it. A box is named by its label, which is its buddy as well (so
    // the box is also "labelled by" it). The buttons, the group boxes, the
    // menus and the file name say their own texts; the radio items say
    // theirs (ui::RadioGroup).
    for (auto [l, box] : {std::pair{titleLabel_, titleEdit_}, std::pair{copyrightLabel_, copyrightEdit_},
                          std::pair{lineBreakLabel_, lineBreakEdit_}}) {
        l->setBuddy(box);
        box->setAccessibleName(l->text());
    }
    // The grid shows the source file, which the open dialog calls so.
    grid_->setAccessibleName(QStringLiteral("ヘルプ原料ファイル"));
    progressBar_->setAccessibleName(QStringLiteral("進行状況"));
}

// A button and its menu item run the same command.
void TRowquill::wireCommands() {
    ui::connectCommand(readItem_, &QAction::triggered, this, &TRowquill::readCommand);
    ui::connectCommand(generateItem_, &QAction::triggered, this, &TRowquill::generateCommand);
    ui::connectCommand(previewItem_, &QAction::triggered, this, &TRowquill::previewCommand);
    ui::connectCommand(exitItem_, &QAction::triggered, this, &TRowquill::exitCommand);
    ui::connectCommand(helpItem_, &QAction::triggered, this, &TRowquill::helpCommand);
    ui::connectCommand(aboutItem_, &QAction::triggered, this, &TRowquill::aboutCommand);
    ui::connectCommand(readButton_, &QPushButton::clicked, this, &TRowquill::readCommand);
    ui::connectCommand(generateButton_, &QPushButton::clicked, this, &TRowquill::generateCommand);
    ui::connectCommand(abortButton_, &QPushButton::clicked, this, &TRowquill::exitCommand);
}

void TRowquill::setUpDialogs() {
    openDialog_.Title = QStringLiteral("ヘルプ原料ファイル");
    openDialog_.Filter =
        QStringLiteral("テキスト|*.txt|CSVファイル|*.csv|R7ファイル|*.r7|すべてのファイル|*.*");
    openDialog_.FilterIndex = 2;
    saveDialog_.Filter = QStringLiteral("tomewright|*.twp");
    saveDialog_.FilterIndex = 1;
    saveDialog_.DefaultExt = QStringLiteral("twp");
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
        {grid_, grid_},
        {readButton_, readButton_},
        {titleGroup_, titleGroup_->chosenButton()},
        {explanationGroup_, explanationGroup_->chosenButton()},
        {generateButton_, generateButton_},
        {keywordGroup_, keywordGroup_->chosenButton()},
        {titleEdit_, titleEdit_},
        {copyrightEdit_, copyrightEdit_},
        {abortButton_, abortButton_},
        {lineBreakEdit_, lineBreakEdit_},
    };
    return ui::moveAlongTabChain(this, stops, std::size(stops), next);
}

void TRowquill::exitCommand() { close(); }

void TRowquill::previewCommand() {
    // One preview per window, owned by it: it closes with the program.
    if (preview_ == nullptr) {
        preview_ = new PagePreview(this, document_, *this);
        // The page follows every change that can alter it, when it happens:
        // a typed text, another current row, another column choice (a new
        // table: readSource()). Nothing runs while nothing changes.
        const auto refresh = [this] { preview_->refresh(); };
        for (QLineEdit* box : {titleEdit_, copyrightEdit_, lineBreakEdit_})
            connect(box, &QLineEdit::textChanged, preview_, refresh);
        connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, preview_, refresh);
        for (ui::RadioGroup* g : {titleGroup_, explanationGroup_, keywordGroup_})
            connect(g, &ui::RadioGroup::itemIndexChanged, preview_, refresh);
    }
    // Opened beside the window, whole on its screen; left where the user
    // put it while it stays open.
    if (!preview_->isVisible()) preview_->placeBesideOwner();
    preview_->show();
    preview_->raise();
    preview_->activateWindow();
}

int TRowquill::currentRow() const { return grid_->currentRow(); }

QString TRowquill::lineBreakText() const { return lineBreakEdit_->text(); }

}  // namespace rq

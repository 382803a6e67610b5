#include "aboutbox/TAboutBox.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "ProgramVersion.h"
#include "ui/ProgramIcon.h"
#include "ui/Application.h"

namespace rq {

namespace {

constexpr int kBoxWidth = 298;
constexpr int kBoxHeight = 178;
constexpr int kPanelEdge = 2;  // the sunken window edge around the panel's client area
// The places of the labels sized to their text, in the panel's client area,
// and the least room kept between such a label and the panel's edge.
constexpr QPoint kVersionAt{88, 48};
constexpr QPoint kCopyrightAt{112, 80};
constexpr int kLabelMargin = 4;

const QColor kBoxColour(255, 128, 255);
const QColor kPanelColour(128, 255, 128);
const QColor kMaroon(128, 0, 0);
const QColor kHighlight(255, 255, 255);
const QColor kLight(192, 192, 192);
const QColor kShadow(128, 128, 128);
const QColor kDarkShadow(0, 0, 0);

QFont boxFont(bool bold) {
    QFont font = ui::windowFont(12);
    font.setBold(bold);
    return font;
}

QFont productNameFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                      QStringLiteral("DejaVu Serif"), QStringLiteral("IPAMincho")});
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(19);
    font.setBold(true);
    font.setItalic(true);
    return font;
}

// The panel: a 2 px sunken window edge, inside it a lowered and then a raised
// 1 px bevel. From the outside in, top-left / bottom-right colours:
//   edge   grey / white,  black / light grey
//   bevel  grey / white   (lowered)
//   bevel  white / grey   (raised)
class BevelPanel : public QFrame {
public:
    explicit BevelPanel(QWidget* parent) : QFrame(parent) {
        setFrameShape(QFrame::NoFrame);
        setContentsMargins(kPanelEdge, kPanelEdge, kPanelEdge, kPanelEdge);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QRect ring = rect();
        const QColor rings[][2] = {
            {kShadow, kHighlight}, {kDarkShadow, kLight}, {kShadow, kHighlight}, {kHighlight, kShadow}};
        for (const auto& colours : rings) {
            drawRing(painter, ring, colours[0], colours[1]);
            ring.adjust(1, 1, -1, -1);
        }
    }

private:
    static void drawRing(QPainter& painter, const QRect& r, const QColor& topLeft,
                         const QColor& bottomRight) {
        painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    }
};

void fillWith(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel* makeLabel(QWidget* panel, const QString& text, const QFont& font) {
    auto* label = new QLabel(text, panel);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFocusPolicy(Qt::NoFocus);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setWindowTitle(QLatin1String(kVersionCaption));
    setFixedSize(kBoxWidth, kBoxHeight);
    setFont(boxFont(false));
    fillWith(this, kBoxColour);
    setFocusPolicy(Qt::NoFocus);
    setWindowIcon(ui::programIcon());

    Panel1 = new BevelPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 281, 161);
    fillWith(Panel1, kPanelColour);
    // Places inside the panel count from its client area, within the edge.
    const QPoint client = Panel1->contentsRect().topLeft();

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(QRect(client + QPoint(8, 8), QSize(65, 57)));
    ProgramIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProgramIcon->setPixmap(ui::programIconPixmap());  // at its own size, never stretched

    ProductName = makeLabel(Panel1, QStringLiteral("Rowquill"), productNameFont());
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setGeometry(QRect(client + QPoint(88, 16), QSize(150, 25)));
    QPalette namePalette = ProductName->palette();
    namePalette.setColor(QPalette::WindowText, kMaroon);
    ProductName->setPalette(namePalette);

    Version = makeLabel(Panel1, QStringLiteral("Version"), boxFont(false));
    Version->setObjectName(QStringLiteral("Version"));
    Version->move(client + kVersionAt);

    Copyright = makeLabel(Panel1, QStringLiteral("Copyright (C) 2026 Rowquill"), boxFont(true));
    Copyright->setObjectName(QStringLiteral("Copyright"));
    Copyright->move(client + kCopyrightAt);

    Comments = makeLabel(Panel1, QString(), boxFont(false));
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);
    Comments->move(client + QPoint(104, 104));

    fitAutoSizeLabels();
    for (QWidget* w : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(ProgramIcon),
                       static_cast<QWidget*>(ProductName), static_cast<QWidget*>(Version),
                       static_cast<QWidget*>(Copyright), static_cast<QWidget*>(Comments)}) {
        w->setFocusPolicy(Qt::NoFocus);
        w->installEventFilter(this);
    }
}

void TAboutBox::fitAutoSizeLabels() {
    // A label sized to its text keeps the layout's place while the panel
    // holds it there; a face that draws the text wider than the layout's
    // did (another face, another system's rendering) moves it left, never
    // off the panel's client area, rather than cutting the text off.
    const QRect client = Panel1->contentsRect();
    for (auto [label, place] : {std::pair{Version, kVersionAt}, std::pair{Copyright, kCopyrightAt}}) {
        label->adjustSize();
        const int right = client.right() + 1 - kLabelMargin;
        label->move(std::max(client.left(), std::min(client.left() + place.x(), right - label->width())),
                    client.top() + place.y());
    }
    // Word wrap keeps the width up to the panel's right margin; the height
    // follows the text, at least one line.
    const int width = Panel1->contentsRect().right() - 8 - Comments->x();
    const int height = std::max(Comments->heightForWidth(width), Comments->fontMetrics().height());
    Comments->resize(width, height);
}

void TAboutBox::FormClick() {
    pressedOn_ = nullptr;
    reject();
}

void TAboutBox::FormKeyDown() { reject(); }

int TAboutBox::showModalBox() {
    fitAutoSizeLabels();
    if (!placed_) {
        QRect screen(0, 0, kBoxWidth, kBoxHeight);
        if (const QScreen* s = QGuiApplication::primaryScreen()) screen = s->geometry();
        place_ = QPoint(screen.x() + std::max(0, (screen.width() - kBoxWidth) / 2),
                        screen.y() + std::max(0, (screen.height() - kBoxHeight) / 2));
        placed_ = true;
    }
    move(place_);
    pressedOn_ = nullptr;
    return exec();
}

bool TAboutBox::clickEvent(QWidget* target, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) pressedOn_ = target;
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return true;
            const bool click = pressedOn_ == target && target->rect().contains(mouse->position().toPoint());
            pressedOn_ = nullptr;
            // Version and Comments take their clicks without closing the box.
            if (click && target != Version && target != Comments) FormClick();
            return true;
        }
        default:
            return false;
    }
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this) {
        if (clickEvent(widget, event)) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::mousePressEvent(QMouseEvent* event) { clickEvent(this, event); }

void TAboutBox::mouseReleaseEvent(QMouseEvent* event) { clickEvent(this, event); }

void TAboutBox::keyPressEvent(QKeyEvent*) { FormKeyDown(); }

// Tab on its own arrives here first: there is nothing to move the focus to,
// and the key is used up, so the box stays. Shift+Tab (next == false) is left
// to keyPressEvent and closes the box like every other key.
bool TAboutBox::focusNextPrevChild(bool next) { return next; }

}  // namespace rq

/*
 * Measures a window some time after it is shown and appends the result to a file as tab-separated
 * lines. An event filter on the application notices each window being shown and starts a timer,
 * which calls appendReport(). That writes one line for the window and then one for each visible
 * control to which textRoom() gives a result, with the part cut off by parent widgets taken from
 * the available width. The filter is installed only when the environment variable holds a path.
 */
#include "ui/WidgetReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace rq::ui {

namespace {

// A caption as drawn: "&&" is one "&", a lone "&" marks the mnemonic.
QString drawnCaption(QString text) {
    // The doubled sign is parked as a control character first, or removing the single ones would
    // take it too: "Save && &Exit" becomes "Save & Exit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

int widestLine(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    // Each line is measured on its own, since a label breaks its text at newlines and needs only
    // the width of the longest.
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The width of the part of `w` that its parents leave visible: a control
// reaching past its parent's edge is cut off there.
int visibleWidth(const QWidget& w) {
    QRect part = w.rect();
    // Each turn moves the rectangle into the parent's coordinates and clips it there, stopping at
    // the window. A control 50 wide at x = 80 in a parent 100 wide keeps 20.
    for (const QWidget* c = &w; !c->isWindow() && c->parentWidget() != nullptr; c = c->parentWidget()) {
        part.translate(c->pos());
        part &= c->parentWidget()->rect();
    }
    return part.width();
}

// Both widths are in the widget's own pixels; needed above available means that the text does not
// fit its room.
struct TextRoom {
    QString text;
    int needed = 0;
    int available = 0;
};

// The room the style gives a control's text, and what the text needs; a
// control without a single-line text of its own is left out.
std::optional<TextRoom> textRoom(const QWidget& w) {
    const QFontMetrics metrics = w.fontMetrics();
    if (const auto* label = qobject_cast<const QLabel*>(&w)) {
        // Wrapped and rich text have no single width to compare, so such labels give no result.
        if (label->text().isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText) return {};
        // The margin lies on both sides, the indent on one. A negative indent counts as 0, so
        // margin 3 with indent -1 takes off 6.
        const int margins = 2 * label->margin() + std::max(0, label->indent());
        return TextRoom{label->text(), widestLine(metrics, label->text()),
                        label->contentsRect().width() - margins};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&w)) {
        if (button->text().isEmpty()) return {};
        const QString text = drawnCaption(button->text());
        QStyleOptionButton option;
        // initFrom() fills in only the general widget state, so the text and icon that the style
        // measures with are set by hand.
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        int available = w.contentsRect().width();  // a tool button: its whole face
        if (qobject_cast<const QPushButton*>(button)) {
            available = w.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &w).width();
            // The icon shares the contents rectangle with the text, so its width and a gap of 4
            // are taken off.
            if (!button->icon().isNull()) available -= button->iconSize().width() + 4;
        } else if (qobject_cast<const QRadioButton*>(button)) {
            available = w.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &w).width();
        } else if (qobject_cast<const QCheckBox*>(button)) {
            available = w.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &w).width();
        }
        return TextRoom{text, metrics.horizontalAdvance(text), available};
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&w)) {
        if (group->title().isEmpty()) return {};
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        // The title's room is taken from the frame, less 6 on either side: a frame 200 wide leaves
        // 188.
        const QRect frame = w.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, &w);
        const QString text = drawnCaption(group->title());
        return TextRoom{text, metrics.horizontalAdvance(text), frame.width() - 2 * 6};
    }
    return {};
}

// A tab or newline inside a text would start a new field or line in the report, so each becomes a
// blank.
QString field(QString text) {
    return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// A window by its title; one without (a menu) by its object name or class.
QString windowName(const QWidget& window) {
    if (!window.windowTitle().isEmpty()) return field(window.windowTitle());
    if (!window.objectName().isEmpty()) return window.objectName();
    return QString::fromLatin1(window.metaObject()->className());
}

void appendReport(const QString& path, const QWidget& window) {
    QStringList lines;
    const QRect frame = window.frameGeometry();
    const QScreen* screen = window.screen();
    // Without a screen the area fields are all written as 0.
    const QRect area = screen ? screen->availableGeometry() : QRect();
    lines << QStringLiteral("window\t%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\t%10")
                 .arg(windowName(window))
                 .arg(frame.x())
                 .arg(frame.y())
                 .arg(frame.width())
                 .arg(frame.height())
                 .arg(area.x())
                 .arg(area.y())
                 .arg(area.width())
                 .arg(area.height())
                 .arg(window.devicePixelRatioF());
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // findChildren() searches the whole tree, including dialogs parented to this window; their
        // controls belong to another window and are left out here, as are hidden ones.
        if (w->window() != &window || !w->isVisible()) continue;
        auto room = textRoom(*w);
        // The clipped part comes off the text's room: a control 50 wide with 20 visible loses 30.
        // The result can be negative.
        if (room) room->available -= w->width() - visibleWidth(*w);
        if (room)
            lines << QStringLiteral("text\t%1\t%2\t%3\t%4\t%5\t%6")
                         .arg(windowName(window), w->objectName(),
                              QString::fromLatin1(w->metaObject()->className()))
                         .arg(room->needed)
                         .arg(room->available)
                         .arg(field(room->text));
    }
    QFile file(path);
    // Appending keeps the reports of windows shown earlier. If the file cannot be opened, this
    // report is dropped silently.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

class ShownWindowWatcher : public QObject {
public:
    ShownWindowWatcher(const QString& path, QObject* parent) : QObject(parent), path_(path) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // Child widgets get show events as well, but only a top-level window starts a report.
            if (widget->isWindow()) {
                // The system gives the window its frame after the showing.
                QPointer<QWidget> window(widget);
                // The window may be closed or deleted during the 500 ms: the guarded pointer is
                // then null or the window no longer visible, and nothing is written. With the
                // watcher as context, the call is also dropped if the watcher goes first.
                QTimer::singleShot(500, this, [this, window] {
                    if (window && window->isVisible()) appendReport(path_, *window);
                });
            }
        }
        // The event is only observed; the base class returns false, so it still reaches its
        // receiver.
        return QObject::eventFilter(watched, event);
    }

private:
    QString path_;
};

}  // namespace

void reportWidgetsWhenAsked(QApplication& app) {
    const QString path = qEnvironmentVariable("ROWQUILL_WIDGET_REPORT");
    if (path.isEmpty()) return;
    // A filter on the application object sees the events of all its widgets, including windows
    // created later. The application owns the watcher as its parent.
    app.installEventFilter(new ShownWindowWatcher(path, &app));
}

}  // namespace rq::ui

#include "ui/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>
#include <QWidget>

#include "platform/io_error.h"
#include "ui/OsPath.h"
#include "ui/ShownText.h"

namespace rq::ui {

namespace {

QString& titleStore() {
    static QString title;
    return title;
}

MessageBoxHook& hookStore() {
    static MessageBoxHook hook;
    return hook;
}

}  // namespace

QFont windowFont(int pixelSize) {
    QFont font;
    // The first face holds the layout's metrics; IPAPGothic has the same
    // advance widths, so the labels and captions fit as laid out.
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("Source Han Sans JP"), QStringLiteral("VL PGothic"),
                      QStringLiteral("TakaoPGothic"), QStringLiteral("Droid Sans Japanese")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

void setApplicationTitle(const QString& title) { titleStore() = title; }

QString applicationTitle() {
    if (!titleStore().isEmpty()) return titleStore();
    return QCoreApplication::applicationName();
}

void setMessageBoxHook(MessageBoxHook hook) { hookStore() = std::move(hook); }

void fitCaption(QMessageBox& box) {
    // The bar's icon, its three buttons and its margins.
    constexpr int kBarControls = 160;
    QFont bold = box.font();
    bold.setBold(true);
    const int width = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + kBarControls;
    // The box sizes itself to its layout's minimum width when shown: a row
    // of that width under its contents widens it.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) return;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

MessageBoxResult MessageBox(const QString& text, const QString& caption, MessageBoxFlags flags,
                            const QString& informative) {
    if (hookStore()) return hookStore()(MessageBoxCall{text, caption, flags, informative});

    const int word = static_cast<int>(flags);
    const bool okCancel = (word & 0xF) == static_cast<int>(MessageBoxFlags::OkCancel);
    const QMessageBox::Icon icon = (word & static_cast<int>(MessageBoxFlags::IconError)) != 0
                                       ? QMessageBox::Critical
                                       : QMessageBox::NoIcon;
    const QMessageBox::StandardButtons buttons =
        okCancel ? (QMessageBox::Ok | QMessageBox::Cancel) : QMessageBox::Ok;

    QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    if (!informative.isEmpty()) {
        box.setInformativeText(informative);
        // A file name may hold "<" or "&": the lines are shown as they are.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    box.setDefaultButton(QMessageBox::Ok);
    // Esc and the close box: Cancel when there is one; a box with OK alone
    // can still be dismissed and counts as OK.
    box.setEscapeButton(okCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    fitCaption(box);
    box.exec();
    return box.clickedButton() == box.button(QMessageBox::Ok) ? MessageBoxResult::Ok
                                                              : MessageBoxResult::Cancel;
}

void refuseSecondStart() {
    MessageBox(QStringLiteral("すでに起動を受けています"), QStringLiteral("Rowquill二重起動"),
               MessageBoxFlags::Ok);
}

QString exceptionBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

QString exceptionDetails(const std::exception& e) {
    const auto* io = dynamic_cast<const EInOutError*>(&e);
    if (io == nullptr) return {};
    QStringList lines;
    if (!io->path().empty()) {
        const QString name = qtPath(io->path());
        // One line whatever the name holds: a newline in it would read as
        // the cause.
        lines << QStringLiteral("ファイル: ") + shownName(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()));
    }
    const std::string cause = ioErrorCause(io->code(), io->path());
    if (!cause.empty()) lines << QString::fromUtf8(cause);
    return lines.join(QLatin1Char('\n'));
}

void showException(const std::exception& e) {
    MessageBox(exceptionBoxText(QString::fromUtf8(e.what())), applicationTitle(),
               MessageBoxFlags::Ok | MessageBoxFlags::IconError, exceptionDetails(e));
}

}  // namespace rq::ui

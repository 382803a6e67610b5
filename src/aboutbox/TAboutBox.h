#pragma once
// The About box: a frameless coloured panel with the program's icon, name,
// version and copyright line; any click (but on Version or Comments) or key
// closes it.
#include <QDialog>
#include <QPoint>

class QFrame;
class QLabel;

namespace rq {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* Comments = nullptr;

    void FormClick();
    void FormKeyDown();

    // Shows the box modally (centred the first time, same place later).
    int showModalBox();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Runs FormClick for a click (a left press and release on the same
    // control) on `target`; true when the event was a mouse button event.
    bool clickEvent(QWidget* target, QEvent* event);
    void fitAutoSizeLabels();

    QWidget* pressedOn_ = nullptr;  // the control of a pending left press
    bool placed_ = false;
    QPoint place_;
};

}  // namespace rq

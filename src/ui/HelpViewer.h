#pragma once
// The program's help viewer: a window with a QTextBrowser showing an HTML
// help file at its top (the contents). It opens any path without checking
// first; a missing or unreadable file is reported in its own window.
#include <QString>

class QWidget;

namespace rq::ui {

class HelpViewer;

// Shows `path` at its contents in the help viewer owned by `owner`;
// calling it again shows the same file again.
void helpContents(QWidget* owner, const QString& path);
// Tells the viewer to quit (closes it) if help was opened in this run;
// does nothing otherwise.
void helpQuit();
// For tests: whether help was opened in this run and the last path shown,
// and whether the viewer window is open now.
bool helpWasOpened();
QString helpLastPath();
bool helpViewerVisible();
void helpResetForTests();

}  // namespace rq::ui

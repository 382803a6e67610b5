/*
 * Prepares outside text for display: names go through their system bytes, rich text is escaped
 * before it is wrapped.
 */
#include "ui/ShownText.h"

#include "commonutil/DisplayText.h"
#include "ui/OsPath.h"

namespace rq::ui {

QString shownName(const QString& name) { return QString::fromStdString(displayText(osPath(name))); }

QString asRichTextPlain(const QString& text) {
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace rq::ui

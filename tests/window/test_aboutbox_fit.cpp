// The About box's labels sized to their text stay whole on the panel when a
// face draws them wider than the layout's face did (another face, another
// system's rendering): such a label moves left instead of being cut off by
// the panel's edge.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>

#include "aboutbox/TAboutBox.h"

namespace {

TEST(AboutBoxFitTest, ALabelDrawnWiderMovesLeftAndStaysWhole) {
    struct Case {
        const char* name;
        int pixelSize;  // of the copyright line's face
        bool atLayoutPlace;
    };
    const Case cases[] = {
        {"the layout's size", 12, true},
        {"a quarter larger", 15, false},
        {"wider than the room right of the icon", 19, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rq::TAboutBox box(nullptr);
        QFont font = box.Copyright->font();
        font.setPixelSize(c.pixelSize);
        box.Copyright->setFont(font);
        QTimer::singleShot(0, &box, [&box] { box.done(0); });
        box.showModalBox();

        const QPoint client = box.Panel1->contentsRect().topLeft();
        const QRect insideBevels = box.Panel1->contentsRect().adjusted(2, 2, -2, -2);
        const QRect label = box.Copyright->geometry();
        EXPECT_TRUE(insideBevels.contains(label)) << label.x() << "+" << label.width();
        EXPECT_GE(label.width(), box.Copyright->fontMetrics().horizontalAdvance(box.Copyright->text()));
        EXPECT_EQ(label.y(), client.y() + 80);
        if (c.atLayoutPlace)
            EXPECT_EQ(label.x(), client.x() + 112);
        else
            EXPECT_LT(label.x(), client.x() + 112);
    }
}

}  // namespace

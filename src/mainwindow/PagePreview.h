#pragma once
// The page preview: a small window beside the main window showing the help
// page twp作成 would write for the grid's current data row. It asks the
// writer for that row's page and shows what it reads back from it, so the
// preview and the file cannot disagree. Each cell is shown from its first
// few KiB (then "…", as the grid draws it): a row with a cell of a hundred
// megabytes costs the preview no more than a short one.
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <string>

#include "project/PageInputs.h"

class QTextBrowser;

namespace rq {

class SourceDocument;

// What the page is built from besides the document: the row and the column
// choices the user made, and the break text as typed.
class PageChoices {
public:
    // Sets the three columns of `in` to the chosen ones.
    virtual void setChosenColumns(PageInputs& in) const = 0;
    // The grid row whose page is shown (1 for the first data row).
    virtual int currentRow() const = 0;
    virtual QString lineBreakText() const = 0;

protected:
    ~PageChoices() = default;
};

class PagePreview : public QWidget {
    Q_OBJECT
public:
    // A window of `owner`'s showing the page of `document` that `choices`
    // pick; both outlive it.
    PagePreview(QWidget* owner, const SourceDocument& document, const PageChoices& choices);

    // Rebuilds the view when the page (row, column choices, texts, table)
    // differs from the one shown; returns whether it did. The owner calls it
    // whenever one of those changes; nothing runs between changes. While the
    // window is hidden it does nothing, and showing it refreshes.
    bool refresh();
    // The bytes of a cell shown, as the grid draws them.
    static constexpr std::size_t kCellBytes = 4096;

    // The size it opens at, and the least it is made to fit beside the
    // main window.
    static constexpr QSize kPreferredSize{480, 360};
    static constexpr QSize kLeastSize{240, 180};
    // Where a window of frame size `size` opens beside the window framed by
    // `owner` within `area` (the screen's available part), never overlapping
    // the window when it can help it: to its right, else its left (top
    // edges level); else made narrower (down to `least`) on the side with
    // more room; else below it, else above it, else made lower. Where the
    // screen has no such room it goes over the window but clear of
    // `controls` (the window's buttons) by the same rules; failing that, on
    // the side with more room, moved in. Always whole within `area`.
    static QRect placement(const QRect& owner, const QRect& controls, const QSize& size, const QSize& least,
                           const QRect& area);
    // Moves and sizes the window beside its owner on the owner's screen;
    // for opening.
    void placeBesideOwner();
    // The page bytes shown (empty: no data row), and the view, for tests.
    const std::string& pageBytes() const { return page_; }
    QTextBrowser* view() const { return view_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string currentPage() const;
    void render();

    const SourceDocument& document_;
    const PageChoices& choices_;
    QTextBrowser* view_;
    std::string page_;
    bool shown_ = false;  // page_ has been rendered once
};

}  // namespace rq

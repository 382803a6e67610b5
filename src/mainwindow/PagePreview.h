#pragma once
// The page preview: a small window beside the main window showing the help
// page twp作成 would write for the grid's current data row. It asks the
// writer for that row's page and shows what it reads back from it, so the
// preview and the file cannot disagree.
#include <QWidget>
#include <string>

class QTextBrowser;
class QTimer;

namespace rq {

class TRowquill;

class PagePreview : public QWidget {
    Q_OBJECT
public:
    explicit PagePreview(TRowquill* owner);

    // Rebuilds the view when the page (row, column choices, texts, table)
    // differs from the one shown; returns whether it did.
    bool refresh();
    // The page bytes shown (empty: no data row), and the view, for tests.
    const std::string& pageBytes() const { return page_; }
    QTextBrowser* view() const { return view_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::string currentPage() const;
    void render();

    TRowquill* owner_;
    QTextBrowser* view_;
    QTimer* poll_;
    std::string page_;
    bool shown_ = false;  // page_ has been rendered once
};

}  // namespace rq

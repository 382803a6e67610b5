// The read command through the main window: dialog, header into the three
// column choices, the table in the grid, and every way a read can fail.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QRadioButton>
#include <QEvent>
#include <QFileInfo>
#include <QTest>
#include <cerrno>
#include <functional>

#include "platform/fault_injection.h"
#include "source/SourceTable.h"
#include "FaultLoop.h"
#include "test_read_support.h"

namespace {

using rqtest::items;
using rqtest::ReadState;
using rqtest::Session;

// Matched whole against the box text, so the full stop at the end counts too.
const QString kIndexErrorBox = QString::fromUtf8("グリッドインデックス が範囲を超えています.");

// Repeats whole strings, so a multi-byte character stays intact: the two bytes 82 A0 give 20
// bytes, which at 8 px a byte are the 160 px the case expects.
std::string tenTimes(const std::string& s) {
    std::string out;
    for (int i = 0; i < 10; ++i) out += s;
    return out;
}

// One file and the grid and choices it must give. The grid is as wide as the widest line, and
// shorter lines are padded with empty cells: "T,,K" over "1,,3,extra" makes four field columns,
// the header's fourth cell being empty.
struct LoadCase {
    const char* name;
    // Written to disk byte for byte, so Japanese text stands here as Shift-JIS escapes while the
    // expected cells are UTF-8 literals.
    std::string bytes;
    // Column 0 holds the one-based line number, so the header row starts with "1" and the first
    // data row with "2".
    std::vector<QStringList> cells;  // grid rows, column 0 included
    // 64 for column 0, then 8 px for each byte of the column's longest cell: "Name" over "Apple"
    // gives 5 * 8 = 40, a column with nothing in it gives 0. An LF inside a cell counts as a byte,
    // so "a\nb" is 24.
    std::vector<int> widths;
    // The header's own fields, without the padding the grid adds: three items in the case whose
    // data row has four fields.
    QStringList headerItems;
    // Expected item indexes: 0, 1 and 2, each held down to the last header field. Two fields give
    // 0, 1, 1 and a single field gives 0, 0, 0.
    int title, exp, key;
};

QStringList row(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts) out << QString::fromUtf8(t);
    return out;
}

// Built on the first call and kept for the run, so the returned reference stays valid. The cases
// also fix what counts as a row: a line break at the end adds none, an empty line does.
// "H\r\n\r\n" therefore has two rows, as has "A,B\r\n1,2" with its last line unterminated.
const std::vector<LoadCase>& loadCases() {
    static const std::vector<LoadCase> cases = {
        {"three header fields",
         "Name,Text,Keys\r\nApple,A red,fruit\r\n",
         {row({"1", "Name", "Text", "Keys"}), row({"2", "Apple", "A red", "fruit"})},
         {64, 40, 40, 40},
         row({"Name", "Text", "Keys"}),
         0,
         1,
         2},
        {"one header field: all three choose it",
         "Only\r\nx\r\n",
         {row({"1", "Only"}), row({"2", "x"})},
         {64, 32},
         row({"Only"}),
         0,
         0,
         0},
        {"two header fields: keywords take the second",
         "A,B\r\n1,2",
         {row({"1", "A", "B"}), row({"2", "1", "2"})},
         {64, 8, 8},
         row({"A", "B"}),
         0,
         1,
         1},
        {"data wider than the header, empty column",
         "T,,K\r\n1,,3,extra\r\n",
         {row({"1", "T", "", "K", ""}), row({"2", "1", "", "3", "extra"})},
         {64, 8, 0, 8, 40},
         row({"T", "", "K"}),
         0,
         1,
         2},
        {"ten double-byte characters are 160 px",
         "\x96\xbc\x91\x4f,b\r\n" + tenTimes("\x82\xa0") + ",x\r\n",
         {row({"1", "名前", "b"}), row({"2", "ああああああああああ", "x"})},
         {64, 160, 8},
         row({"名前", "b"}),
         0,
         1,
         1},
        {"LF inside a line, empty line, unterminated last line",
         "H1,H2\r\na\nb,c\r\n\r\nd,e",
         {row({"1", "H1", "H2"}), row({"2", "a\nb", "c"}), row({"3", "", ""}), row({"4", "d", "e"})},
         {64, 24, 16},
         row({"H1", "H2"}),
         0,
         1,
         1},
        {"Ctrl-Z hides the rest",
         std::string("H\r\nx\r\n\x1Ay\r\nz\r\n"),
         {row({"1", "H"}), row({"2", "x"})},
         {64, 8},
         row({"H"}),
         0,
         0,
         0},
        {"header and one empty line is a whole table",
         "H\r\n\r\n",
         {row({"1", "H"}), row({"2", ""})},
         {64, 8},
         row({"H"}),
         0,
         0,
         0},
        {"quoted header fields",
         "\"a,b\",\"c\"\"d\",e,f\r\n1\r\n",
         {row({"1", "a,b", "c\"d", "e", "f"}), row({"2", "1", "", "", ""})},
         {64, 24, 24, 8, 8},
         row({"a,b", "c\"d", "e", "f"}),
         0,
         1,
         2},
    };
    return cases;
}

TEST(ReadCommandTest, LoadsTheTableAndTheColumnChoices) {
    for (const LoadCase& c : loadCases()) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that no grid size or choice is carried over from the case
        // before.
        Session s;
        const QString path = s.file(QStringLiteral("source file.csv"), c.bytes);
        s.read(path);
        EXPECT_TRUE(s.boxes.empty()) << s.boxTexts().join("|").toStdString();

        const rq::ui::StringGrid& g = *s.ui.StringGrid1;
        // Both sizes are asserted, not just expected, because the loops below run to the grid's
        // own counts and would index past the expected vectors if these differed.
        ASSERT_EQ(rqtest::GridTerms(g).rowCount(), static_cast<int>(c.cells.size()));
        ASSERT_EQ(rqtest::GridTerms(g).colCount(), static_cast<int>(c.widths.size()));
        EXPECT_EQ(rqtest::GridTerms(g).fixedRows(), 1);
        EXPECT_EQ(rqtest::GridTerms(g).fixedCols(), 1);
        // The grid's cell() takes the column first, whereas the expected cells are indexed by row
        // first.
        for (int r = 0; r < rqtest::GridTerms(g).rowCount(); ++r)
            for (int col = 0; col < rqtest::GridTerms(g).colCount(); ++col)
                EXPECT_EQ(rqtest::GridTerms(g).cell(col, r), c.cells[static_cast<std::size_t>(r)][col])
                    << "cell " << col << "," << r;
        for (int col = 0; col < rqtest::GridTerms(g).colCount(); ++col)
            EXPECT_EQ(rqtest::GridTerms(g).colWidth(col), c.widths[static_cast<std::size_t>(col)]) << "column " << col;
        EXPECT_EQ(rqtest::GridTerms(g).rowHeight(0), 24);
        for (int r = 1; r < rqtest::GridTerms(g).rowCount(); ++r) EXPECT_EQ(rqtest::GridTerms(g).rowHeight(r), 18) << "row " << r;
        // The selected cell is the first one past the fixed row and column, which is why a table
        // needs at least one data row.
        EXPECT_EQ(rqtest::GridTerms(g).col(), 1);
        EXPECT_EQ(rqtest::GridTerms(g).row(), 1);

        for (const rq::ui::RadioGroup* grp : {s.ui.TitleGroup, s.ui.ExpGroup, s.ui.keygroup})
            EXPECT_EQ(items(grp), c.headerItems);
        EXPECT_EQ(s.ui.TitleGroup->ItemIndex(), c.title);
        EXPECT_EQ(s.ui.ExpGroup->ItemIndex(), c.exp);
        EXPECT_EQ(s.ui.keygroup->ItemIndex(), c.key);
        // The document must count the same header fields as the groups offer; padding columns are
        // not among them.
        EXPECT_EQ(s.w->document().headerCount(), static_cast<std::size_t>(c.headerItems.size()));

        EXPECT_TRUE(s.w->document().loaded());
        // The window is not shown in this test, so isVisible() would not do; isVisibleTo() asks
        // whether the label would appear along with the client area.
        EXPECT_TRUE(s.ui.LabelBtn->isVisibleTo(s.w->clientArea()));
        // The label has the bare file name, the dialog below keeps the whole path.
        EXPECT_EQ(s.ui.LabelBtn->text(), "source file.csv");
        EXPECT_EQ(s.w->openDialog().fileName(), path);
    }
}

// Qt takes a single "&" in such a text as the mark of a shortcut letter, so the name has to be
// escaped before it is set.
TEST(ReadCommandTest, LabelShowsAnAmpersandAsItself) {
    Session s;
    s.read(s.file(QStringLiteral("R&D.csv"), "a\r\nb\r\n"));
    EXPECT_EQ(s.ui.LabelBtn->text(), "R&&D.csv");  // "&&" draws one "&"
}

TEST(ReadCommandTest, ASecondSmallerReadLeavesNothingOfTheFirst) {
    Session s;
    s.read(s.file("big.csv", "a,b,c,d,e\r\n1,2,3,4,5\r\n6,7,8,9,10\r\n"));
    s.read(s.file("small.csv", "x\r\ny\r\n"));
    const rq::ui::StringGrid& g = *s.ui.StringGrid1;
    EXPECT_EQ(rqtest::GridTerms(g).rowCount(), 2);
    EXPECT_EQ(rqtest::GridTerms(g).colCount(), 2);
    EXPECT_EQ(rqtest::GridTerms(g).cell(1, 0), "x");
    EXPECT_EQ(rqtest::GridTerms(g).cell(1, 1), "y");
    // Both cells lie outside the new 2 x 2 grid. The first file had "2" and "6" there, so an empty
    // answer shows that its contents were dropped and not merely cut off from view.
    EXPECT_EQ(rqtest::GridTerms(g).cell(2, 1), "");
    EXPECT_EQ(rqtest::GridTerms(g).cell(1, 2), "");
    EXPECT_EQ(rqtest::GridTerms(g).colWidth(1), 8);
    for (const rq::ui::RadioGroup* grp : {s.ui.TitleGroup, s.ui.ExpGroup, s.ui.keygroup}) {
        EXPECT_EQ(items(grp), QStringList{"x"});
        EXPECT_EQ(grp->ItemIndex(), 0);
    }
    EXPECT_EQ(s.ui.LabelBtn->text(), "small.csv");
    EXPECT_TRUE(s.boxes.empty());
}

// Moves two of the choices away from their defaults, then reads the same file again: with four
// fields, 3 must return to 0 and 0 to 2.
TEST(ReadCommandTest, ChoicesAreSetAgainOnEveryRead) {
    Session s;
    const QString path = s.file("a.csv", "a,b,c,d\r\n1,2,3,4\r\n");
    s.read(path);
    s.ui.TitleGroup->setItemIndex(3);
    s.ui.keygroup->setItemIndex(0);
    s.read(path);
    EXPECT_EQ(s.ui.TitleGroup->ItemIndex(), 0);
    EXPECT_EQ(s.ui.ExpGroup->ItemIndex(), 1);
    EXPECT_EQ(s.ui.keygroup->ItemIndex(), 2);
}

// A file the header read cannot open changes nothing: each case runs after
// a good read and compares the whole state.
struct UnreadableCase {
    const char* name;
    // Takes the session because the file or folder has to be made in that session's own scratch
    // folder, after the good read.
    std::function<QString(Session&)> make;  // the name the dialog answers
    QString box;                            // null: no box at all
};

TEST(ReadCommandTest, UnreadableFileChangesNothing) {
    const UnreadableCase cases[] = {
        {"dialog cancelled", [](Session&) { return QString(); }, QString()},
        {"missing file", [](Session& s) { return s.path("nothing.csv"); },
         QString::fromUtf8("ファイルが見つかりません.")},
        {"missing folder", [](Session& s) { return s.path("no/such/folder.csv"); },
         QString::fromUtf8("不正なファイル名です.")},
        {"access denied by the mode bits",
         [](Session& s) {
             const QString p = s.file("locked.csv", "a\r\nb\r\n");
             // Mode 0 makes the open fail for an ordinary user. Root is not held by the mode bits,
             // so the case depends on the tests not running as root.
             chmod(QFile::encodeName(p).constData(), 0);
             return p;
         },
         QString::fromUtf8("ファイルへのアクセスが拒否されました.")},
        {"a folder",
         [](Session& s) {
             // A folder with a file's name: the path exists, yet it must be answered like a file
             // without access and not like a missing one.
             QDir(s.dir.qtPath()).mkdir("folder.csv");
             return s.path("folder.csv");
         },
         QString::fromUtf8("ファイルへのアクセスが拒否されました.")},
    };
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.read(s.file("good.csv", "H1,H2,H3\r\nv1,v2,v3\r\n"));
        // Taken after the good read, so there is a table, a label and choices to lose; the
        // assertion below makes sure of that.
        const ReadState before = ReadState::of(*s.w);
        ASSERT_TRUE(before.csvLoaded);
        const QString name = c.make(s);
        s.read(name);
        EXPECT_EQ(ReadState::of(*s.w), before);
        // Null, not empty, is the mark for "no box"; only the cancelled dialog uses it.
        if (c.box.isNull()) {
            EXPECT_TRUE(s.boxes.empty());
        } else {
            ASSERT_EQ(s.boxes.size(), 1u);
            EXPECT_EQ(s.boxes[0].text, c.box);
            EXPECT_EQ(s.boxes[0].caption, "Rowquill");
            EXPECT_EQ(s.boxes[0].flags, rq::ui::MessageBoxFlags::Ok | rq::ui::MessageBoxFlags::IconError);
        }
    }
}

TEST(ReadCommandTest, FileWrittenByAnotherProgramIsASharingViolation) {
    Session s;
    s.read(s.file("good.csv", "H\r\nv\r\n"));
    const ReadState before = ReadState::of(*s.w);
    const QString held = s.file("held.csv", "a\r\nb\r\n");
    {
        // The lock belongs to an open file description of its own, so it conflicts with the
        // window's read although both are in one process; an ordinary process-wide lock would not.
        // The file must be written before this, and the block's end releases the lock.
        const rqtest::HeldByAnotherProgram lock(held);
        s.read(held);
    }
    EXPECT_EQ(ReadState::of(*s.w), before);
    ASSERT_EQ(s.boxes.size(), 1u);
    // The sharing violation is shown with its bare error number, unlike the worded messages of the
    // cases above.
    EXPECT_EQ(s.boxes[0].text, QString::fromUtf8("I/O エラー (32)"));
}

// Fewer than two lines: no cell (1, 1), the grid's index error, and the
// window keeps what it showed (as at start when nothing was read before).
TEST(ReadCommandTest, HeaderOnlyOrEmptyFileIsRefusedWithTheIndexError) {
    // Each source comes to fewer than two lines. In the last one the single CR is enough to make
    // the LF plain data, so "c,d" does not become a second row.
    const std::pair<const char*, std::string> cases[] = {
        {"header alone", "H1,H2\r\n"},
        {"header without line break", "H1,H2,H3"},
        {"empty file", ""},
        {"header alone, LF line end", "a,b\n"},
        {"LF-only lines in a file with a lone CR are one line", "a,b\nc,d\r"},
    };
    for (const auto& [name, bytes] : cases) {
        // Runs each source from both starting states: in a fresh window the empty grid must stay,
        // after a good read the 3-row table must.
        for (const bool loadedBefore : {false, true}) {
            SCOPED_TRACE(std::string(name) + (loadedBefore ? " after a good read" : " as first read"));
            Session s;
            if (loadedBefore) s.read(s.file("good.csv", "x,y,z,w\r\n1,2,3,4\r\n5,6,7,8\r\n"));
            const ReadState before = ReadState::of(*s.w);
            // Guards the two starting states themselves: a fresh window reports nothing loaded.
            ASSERT_EQ(before.csvLoaded, loadedBefore);
            s.read(s.file("short.csv", bytes));

            ASSERT_EQ(s.boxes.size(), 1u);
            EXPECT_EQ(s.boxes[0].text, kIndexErrorBox);
            EXPECT_EQ(s.boxes[0].caption, "Rowquill");
            EXPECT_EQ(ReadState::of(*s.w), before);
        }
    }
}

// The header is row 0 of the table the read loads: the read command makes
// the file calls of one table load and no others.
TEST(ReadCommandTest, TheFileIsReadOncePerRead) {
    Session s;
    // The second source has LF line ends and a UTF-8 character, so working out encoding and line
    // ends may not cost an extra file call either.
    for (const char* bytes : {"H1,H2\r\n1,2\r\n3,4\r\n", "H1,H2\n\xE8\xA1\xA8,2\n"}) {
        SCOPED_TRACE(bytes);
        const QString path = s.file("source.csv", bytes);
        const std::string os = rqtest::osPath(path);
        // The expected count is measured by loading the same file directly, so no number has to be
        // kept up to date here. The session's encoding choice is left untouched to match this call
        // without options.
        const long loadCalls = rq::testing::countFileCalls([&] { (void)rq::SourceTable::load(os); });
        // With a count of zero the comparison below would hold without proving anything.
        ASSERT_GT(loadCalls, 0);
        // Counts over the whole click, from the dialog to the filled grid; opening the file a
        // second time for the header would raise the number.
        EXPECT_EQ(rq::testing::countFileCalls([&] { s.read(path); }), loadCalls);
        EXPECT_TRUE(s.boxes.empty());
        EXPECT_EQ(items(s.ui.TitleGroup), (QStringList{"H1", "H2"}));
    }
}

// Hiding LabelBtn is the step after the file's read, as the window fills:
// the file is removed right there.
class RemoveOnHide : public QObject {
public:
    explicit RemoveOnHide(QString path) : path_(std::move(path)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // Acts on every Hide, but a later one finds no file and QFile::remove then just returns
        // false.
        if (e->type() == QEvent::Hide) QFile::remove(path_);
        // False passes the event on, so the label is hidden as usual.
        return false;
    }

private:
    QString path_;
};

TEST(ReadCommandTest, FileVanishingAfterItsReadIsShownWhole) {
    Session s;
    s.w->show();
    s.read(s.file("first.csv", "a,b\r\n1,2\r\n"));
    // The next read needs a label on screen to hide. isVisible() holds only if the window is shown
    // as well, hence show() before the first read.
    ASSERT_TRUE(s.ui.LabelBtn->isVisible());

    const QString vanishing = s.file("vanishing.csv", "P,Q,R\r\n1,2,3\r\n");
    RemoveOnHide remover(vanishing);
    // Installed after the first read, so the Hide that removes the file can only come from the
    // second one.
    s.ui.LabelBtn->installEventFilter(&remover);
    s.read(vanishing);
    s.ui.LabelBtn->removeEventFilter(&remover);

    // Shows that the filter really fired; otherwise the checks below would pass with the file
    // still in place.
    EXPECT_FALSE(QFileInfo::exists(vanishing));
    EXPECT_TRUE(s.boxes.empty());
    const rq::ui::StringGrid& g = *s.ui.StringGrid1;
    EXPECT_EQ(rqtest::GridTerms(g).rowCount(), 2);
    // Three fields and the fixed column.
    EXPECT_EQ(rqtest::GridTerms(g).colCount(), 4);
    EXPECT_EQ(rqtest::GridTerms(g).cell(3, 1), "3");
    EXPECT_EQ(items(s.ui.TitleGroup), (QStringList{"P", "Q", "R"}));
    EXPECT_TRUE(s.w->document().loaded());
    EXPECT_TRUE(s.ui.LabelBtn->isVisible());
    EXPECT_EQ(s.ui.LabelBtn->text(), "vanishing.csv");
}

// A read that fails part-way (any of its file calls) changes nothing: the
// grid, the column choices, the label and the file to generate from stay as
// they were.
TEST(ReadCommandTest, ReadFailingPartWayShowsNothingOfTheFile) {
    // Outside the loops, so that the two files are written once and every new session reads the
    // same ones.
    rqtest::ScratchFolder dir;
    const QString path = rqtest::writeBytes(dir.filePath("source.csv"), "H1,H2\r\n1,2\r\n3,4\r\n");
    const QString good = rqtest::writeBytes(dir.filePath("good.csv"), "x,y,z\r\n7,8,9\r\n");
    const std::string os = rqtest::osPath(path);
    const long loadCalls = rq::testing::countFileCalls([&] { (void)rq::SourceTable::load(os); });
    ASSERT_GT(loadCalls, 0);

    for (const bool shownBefore : {false, true}) {
        SCOPED_TRACE(shownBefore ? "over a table" : "over the empty grid");
        int failures = 0;
        // Fails the first file call, then the second, and so on up to the number a full load
        // makes, with a fresh window for each.
        for (long n = 1; n <= loadCalls; ++n) {
            SCOPED_TRACE("file call " + std::to_string(n) + " fails");
            Session s;
            if (shownBefore) s.read(good);
            const ReadState before = ReadState::of(*s.w);
            // Armed only after the good read and the snapshot, so that call n is counted from the
            // start of the read under test. The fault strikes once; calls after it work again.
            rq::fault::arm(n, EIO, rq::fault::Mode::Once);
            s.read(path);
            // Disarmed at once, since a fault not yet used up would otherwise hit the next
            // session's reads.
            rq::fault::disarm();
            if (s.boxes.empty()) continue;  // a call whose failure does not matter
            ++failures;
            EXPECT_EQ(s.boxes[0].caption, "Rowquill");
            EXPECT_EQ(ReadState::of(*s.w), before);
        }
        // Since a round without a box is skipped, this makes sure that some rounds did compare the
        // state.
        EXPECT_GT(failures, 0);
    }
}

// Every header field becomes a choice, however many; filling the groups of
// a shown window must not lay the item column out again for every item
// (quadratic: several seconds for 3000 fields).
TEST(ReadCommandTest, ManyHeaderFieldsAllBecomeChoices) {
    const int fields = 3000;
    std::string header, data;
    for (int i = 0; i < fields; ++i) {
        // The comma goes before every field but the first, so no empty field arises at the end.
        // The std::string in the middle is needed because two char pointers cannot be added.
        header += (i ? "," : "") + std::string("f") + std::to_string(i);
        data += (i ? "," : "") + std::to_string(i);
    }
    Session s;
    s.w->show();
    const QString path = s.file("wide.csv", header + "\r\n" + data + "\r\n");
    s.read(path);
    // Lets pending layout and scrolling finish before positions are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_EQ(rqtest::GridTerms(*s.ui.StringGrid1).colCount(), fields + 1);
    // Column 0 is the fixed one, so field i stands in column i + 1: column 3000 holds "2999".
    EXPECT_EQ(rqtest::GridTerms(*s.ui.StringGrid1).cell(fields, 1), QString::number(fields - 1));
    for (const rq::ui::RadioGroup* grp : {s.ui.TitleGroup, s.ui.ExpGroup, s.ui.keygroup}) {
        ASSERT_EQ(grp->itemCount(), fields);
        EXPECT_EQ(grp->item(fields - 1), QString("f%1").arg(fields - 1));
    }
    // The chosen item of each group is on screen and takes Tab.
    EXPECT_TRUE(s.ui.keygroup->chosenButton()->isVisible());
    // Item 2 is the default of this group with three or more fields; its whole rectangle must lie
    // inside the visible part of the list.
    EXPECT_TRUE(s.ui.keygroup->itemViewport()->rect().contains(s.ui.keygroup->itemRect(2)));
    EXPECT_EQ(s.ui.keygroup->itemLabel(2), "f2");
}

}  // namespace

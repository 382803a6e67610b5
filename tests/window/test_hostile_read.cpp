// Files nobody here wrote, through the window's read command (the button,
// the open dialog answered by the test). Each has its defined result: the
// grid holds exactly the table the core reads from those bytes (every byte
// in its cell), or the read is refused with one clear error box and the
// window keeps what it showed before. Never a crash, never a hang: a
// watchdog ends the run if a read does not come back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "source/SourceTable.h"
#include "MemoryTable.h"
#include "HangGuard.h"
#include "test_read_support.h"

namespace {

using namespace std::string_literals;
using rqtest::ReadState;
using rqtest::Session;

const QString kIndexErrorBox = QString::fromUtf8("グリッドインデックス が範囲を超えています.");

// The grid's table, compared with the core's reading of the same bytes.
void expectSameTable(const rq::SourceTable& shown, const rq::SourceTable& core) {
    ASSERT_EQ(shown.rowCount(), core.rowCount());
    ASSERT_EQ(shown.colCount(), core.colCount());
    for (std::size_t r = 0; r < core.rowCount(); ++r) {
        ASSERT_EQ(shown.fieldCount(r), core.fieldCount(r)) << "row " << r;
        for (std::size_t c = 1; c <= core.fieldCount(r); ++c)
            ASSERT_TRUE(shown.cell(c, r) == core.cell(c, r)) << "cell " << c << "," << r;
    }
}

std::string manyFields(int n) {
    std::string line;
    for (int i = 0; i < n; ++i) line += (i ? ",f" : "f") + std::to_string(i);
    return line;
}

struct DataCase {
    const char* name;
    std::function<std::string()> bytes;
    std::size_t rows;  // of the table the grid holds
    std::size_t cols;
    bool loaded;         // false: a header-only file, refused with the grid's index error
    double hangSeconds;  // the hang guard gives up after four times this; never a timing assertion
};

// The 100 MB line of the core test is 20 MB here: the window shows the
// header's one field as a radio button caption, and the byte path is the
// core's, which the core test drives at full size.
const DataCase kDataCases[] = {
    {"TwentyMegabyteSingleLine", [] { return std::string(20u << 20, 'x'); }, 1, 2, false, 30},
    {"TwentyMegabyteDataLine", [] { return "Name,Text\r\n"s + std::string(20u << 20, 'y') + "\r\n"; }, 2, 3,
     true, 30},
    // Each header field becomes a radio button in each of the three groups:
    // 300,000 buttons made, then dropped again by the next read.
    {"HundredThousandFieldsInTheHeader", [] { return manyFields(100000) + "\r\n1,2\r\n"; }, 2, 100001, true,
     60},
    {"HundredThousandFieldsInADataLine", [] { return "A,B\r\n" + manyFields(100000) + "\r\n"; }, 2, 100001,
     true, 30},
    {"NulBytes", [] { return "a\0b,\0\r\n\0\0,c\0\r\n"s; }, 2, 3, true, 10},
    {"LoneCr", [] { return "Name,Text\rApple,red\r"s; }, 2, 3, true, 10},
    {"CtrlZInTheMiddle",
     [] {
         return "a,b\r\nc,d\x1a"
                "e,f,g\r\n"s;
     },
     2, 3, true, 10},
    {"LeadByteAtTheEnd", [] { return "a,b\r\nc,\x82"s; }, 2, 3, true, 10},
    {"Utf8ByteOrderMark", [] { return "\xEF\xBB\xBFName,Text\r\n1,2\r\n"s; }, 2, 3, true, 10},
    {"Utf16File",
     [] {
         return "\xFF\xFE"
                "N\0a\0m\0e\0,\0T\0e\0x\0t\0\r\0\n\0"
                "1\0,\0"
                "2\0\r\0\n\0"s;
     },
     3, 3, true, 10},
};

void PrintTo(const DataCase& c, std::ostream* os) { *os << c.name; }

class HostileWindowRead : public ::testing::TestWithParam<DataCase> {};

TEST_P(HostileWindowRead, GridHoldsEveryByte) {
    const DataCase& dc = GetParam();
    Session s;
    const std::string bytes = dc.bytes();
    const QString path = s.file("hostile.csv", bytes);
    const ReadState atStart = ReadState::of(*s.w);

    {
        rq::testing::HangGuard guard(std::chrono::seconds(static_cast<int>(dc.hangSeconds) * 4),
                                     [&] { rq::testing::giveUp(std::string("the read of ") + dc.name); });
        s.read(path);
    }

    const rq::SourceTable core = rq::testing::tableOf(std::string_view(bytes));
    ASSERT_EQ(core.rowCount(), dc.rows);
    ASSERT_EQ(core.colCount(), dc.cols);
    EXPECT_EQ(s.w->document().loaded(), dc.loaded);
    if (dc.loaded) {
        EXPECT_TRUE(s.boxes.empty()) << s.boxTexts().join(" | ").toStdString();
        expectSameTable(s.ui.StringGrid1->table(), core);
        EXPECT_TRUE(s.ui.LabelBtn->isVisibleTo(s.ui.LabelBtn->parentWidget()));
        EXPECT_EQ(s.ui.LabelBtn->text(), QString("hostile.csv"));
        // The column choices offer the header's fields, however many.
        EXPECT_EQ(static_cast<std::size_t>(s.ui.TitleGroup->itemCount()), core.fieldCount(0));
        EXPECT_EQ(static_cast<std::size_t>(s.ui.keygroup->itemCount()), core.fieldCount(0));
    } else {
        // Refused: the window stays as at start.
        EXPECT_EQ(s.boxTexts(), QStringList{kIndexErrorBox});
        EXPECT_EQ(ReadState::of(*s.w), atStart);
    }

    // The window stays usable: the next read replaces all of it.
    s.boxes.clear();
    {
        rq::testing::HangGuard guard(std::chrono::seconds(static_cast<int>(dc.hangSeconds) * 4),
                                     [&] { rq::testing::giveUp("the read of the next file"); });
        s.read(s.file("next.csv", "P,Q,R\r\n1,2,3\r\n"));
    }
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_EQ(rqtest::GridTerms(*s.ui.StringGrid1).rowCount(), 2);
    EXPECT_EQ(rqtest::GridTerms(*s.ui.StringGrid1).colCount(), 4);
    EXPECT_EQ(rqtest::items(s.ui.ExpGroup), QStringList({"P", "Q", "R"}));
}

INSTANTIATE_TEST_SUITE_P(, HostileWindowRead, ::testing::ValuesIn(kDataCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

struct RefusedCase {
    const char* name;
    std::function<QString(const Session&)> make;  // the name the dialog answers
    const char* box;
};

const RefusedCase kRefusedCases[] = {
    {"Fifo",
     [](const Session& s) {
         const QString p = s.path("pipe.csv");
         if (::mkfifo(QFile::encodeName(p).constData(), 0600) != 0) ADD_FAILURE() << "mkfifo failed";
         return p;
     },
     "ファイルへのアクセスが拒否されました."},
    {"DevZero", [](const Session&) { return QString("/dev/zero"); }, "ファイルへのアクセスが拒否されました."},
    {"Folder", [](const Session& s) { return s.dir.qtPath(); }, "ファイルへのアクセスが拒否されました."},
    {"PathThroughMissingFolder", [](const Session& s) { return s.path("no-such-folder/a.csv"); },
     "不正なファイル名です."},
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class HostileWindowRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(HostileWindowRefused, OneErrorBoxAndTheWindowKeepsItsTable) {
    const RefusedCase& rc = GetParam();
    Session s;
    s.read(s.file("good.csv", "Name,Text,Keys\r\nApple,red,fruit\r\n"));
    ASSERT_TRUE(s.boxes.empty());
    const ReadState before = ReadState::of(*s.w);
    const QString path = rc.make(s);

    {
        rq::testing::HangGuard guard(std::chrono::seconds(10), [&] {
            // A read stuck opening the FIFO goes on once a writer comes and goes;
            // anything else cannot be recovered.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) rq::testing::giveUp(std::string("the read of ") + rc.name);
            ::close(fd);
            ADD_FAILURE() << "the read waited for a writer on the FIFO";
        });
        s.read(path);
    }
    EXPECT_EQ(s.boxTexts(), QStringList{QString::fromUtf8(rc.box)});
    EXPECT_EQ(ReadState::of(*s.w), before);
}

INSTANTIATE_TEST_SUITE_P(, HostileWindowRefused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace

// The line splitter on arbitrary bytes: CsvSplit, the bulk splitter
// csvSplitInto (into a separate buffer and in place) and a plain model of the
// byte rules must all give the same fields; at least one field; never more
// bytes out than in; slots past the count keep what they held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "byte_rules.h"
#include "commonutil/CommonUtil.h"

namespace {

std::vector<std::string> bulkSplit(std::string_view line, char* out) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    const std::size_t written = rq::csvSplitInto(line, out, [&](std::size_t end) {
        FUZZ_REQUIRE(end >= start);
        fields.emplace_back(out + start, end - start);
        start = end;
    });
    FUZZ_REQUIRE(written == start);
    FUZZ_REQUIRE(written <= line.size());
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> expected = fuzzmodel::splitLine(line);

    // Slots beyond the count must survive: pre-fill a few with markers.
    const std::size_t prefilled = size > 0 ? data[0] % 8 : 0;
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < prefilled; ++i) fields.push_back("old" + std::to_string(i));
    const int count = rq::TCommonUtil().CsvSplit(line, fields);
    FUZZ_REQUIRE(count >= 1);
    FUZZ_REQUIRE(static_cast<std::size_t>(count) == expected.size());
    FUZZ_REQUIRE(fields.size() >= expected.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        FUZZ_REQUIRE(fields[i] == expected[i]);
        total += fields[i].size();
    }
    FUZZ_REQUIRE(total <= size);
    for (std::size_t i = expected.size(); i < prefilled; ++i)
        FUZZ_REQUIRE(fields[i] == "old" + std::to_string(i));

    // Into a separate heap block of exactly the input's size (ASan catches
    // any write past it), then in place over a copy of the line.
    const std::unique_ptr<char[]> out(new char[size]);
    FUZZ_REQUIRE(bulkSplit(line, out.get()) == expected);
    const std::unique_ptr<char[]> copy(new char[size]);
    if (size > 0) std::memcpy(copy.get(), data, size);
    FUZZ_REQUIRE(bulkSplit(std::string_view(copy.get(), size), copy.get()) == expected);
    return 0;
}

#pragma once
// The tests' one reader of case tables: tab-separated UTF-8 text, one case a
// line, lines starting with "#" are comments. A line with the wrong number
// of fields, or a column number that is not one, is an error naming the file
// and the line: a case is never skipped because its line is malformed.
// Blanks are significant, so nothing is trimmed.
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/cp932.h"
#include "project/PageInputs.h"

namespace rq::testing {

// Every case of the table at `path`, each a row of exactly `fields` fields.
inline std::vector<std::vector<std::string>> readCaseTable(const std::string& path, std::size_t fields) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the case table " + path);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::vector<std::string>> rows;
    std::size_t lineNumber = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string> row;
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            row.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        if (row.size() != fields)
            throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": " +
                                     std::to_string(row.size()) + " fields, the table has " +
                                     std::to_string(fields));
        rows.push_back(std::move(row));
    }
    return rows;
}

// A column number of a case: a whole number from 1 on.
inline int caseColumn(const std::string& text, const std::string& where) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || value < 1)
        throw std::runtime_error(where + ": \"" + text + "\" is no column number");
    return value;
}

// One golden project file (tests/golden/cases.tsv; its README says what
// each field means).
struct GoldenCase {
    std::string name, source;
    int titleColumn = 0, explanationColumn = 0, keywordColumn = 0;
    std::string lineBreak, title, copyright, note;
};

// The case's columns and texts as the writer takes them (texts in CP932).
inline PageInputs pageInputsOf(const GoldenCase& c) {
    PageInputs in;
    in.titleColumn = static_cast<std::size_t>(c.titleColumn);
    in.explanationColumn = static_cast<std::size_t>(c.explanationColumn);
    in.keywordColumn = static_cast<std::size_t>(c.keywordColumn);
    in.lineBreakText = cp932::fromUtf8(c.lineBreak).bytes;
    in.title = cp932::fromUtf8(c.title).bytes;
    in.copyright = cp932::fromUtf8(c.copyright).bytes;
    return in;
}

inline std::vector<GoldenCase> goldenCases(const std::string& folder) {
    const std::string path = folder + "/cases.tsv";
    std::vector<GoldenCase> out;
    for (const auto& f : readCaseTable(path, 9)) {
        const std::string where = path + " case " + f[0];
        out.push_back({f[0], f[1], caseColumn(f[2], where), caseColumn(f[3], where), caseColumn(f[4], where),
                       f[5], f[6], f[7], f[8]});
    }
    return out;
}

// One source-file case (tests/golden/source_cases.tsv, described in its
// comment lines): a fixture read with an encoding, and the project file it
// gives, or "!" and the message of the refused read.
struct SourceCase {
    std::string name, source, encoding, expected, note;
    bool refused() const { return !expected.empty() && expected.front() == '!'; }
};

inline std::vector<SourceCase> sourceCases(const std::string& folder) {
    std::vector<SourceCase> out;
    for (const auto& f : readCaseTable(folder + "/source_cases.tsv", 5))
        out.push_back({f[0], f[1], f[2], f[3], f[4]});
    return out;
}

}  // namespace rq::testing

#pragma once
// Rules shared by the window's generation command and the command-line tool:
// both make the same checks in the same order, and each says what it found
// in its own words.
#include <cstddef>
#include <string>
#include <string_view>

#include "project/PageInputs.h"

namespace rq {

// Removes leading and trailing bytes of code 32 or below.
std::string_view trimControls(std::string_view text);

// True when the file name's extension, folded to capitals, is ".R7": the
// part from its last "." on, provided no "/" follows that dot.
bool isR7Source(std::string_view fileName);

// True when a source of `lines` lines (the header line included) whose
// header line has `headerFields` fields has a data row to make a page of:
// the first data line's first field, grid cell (1, 1). A header alone or an
// empty file has none, and neither front end reads it any further.
bool hasDataRow(std::size_t lines, std::size_t headerFields);

// True when the text holds CR or LF. The project title and the copyright
// notice are one line each in the project file, so such a text is refused.
bool hasLineBreak(std::string_view text);

// The three texts of a project as the user typed them (UTF-8).
struct TypedPageTexts {
    std::string_view title;
    std::string_view copyright;
    std::string_view lineBreak;
};

enum class PageText { Title, Copyright, LineBreak };

enum class PageInputProblem {
    None,
    NoSource,            // no source file has been read
    EmptyTitle,          // the title is empty (blanks count as a title)
    EmptyCopyright,      // the copyright notice is empty
    LineBreakInText,     // `text` (title or copyright) holds CR or LF
    Unencodable,         // `text` holds `character`, which CP932 lacks
    R7WithoutLineBreak,  // an R7 source, and the line-break text trims to nothing
};

// The first problem found, and where it is.
struct PageInputCheck {
    PageInputProblem problem = PageInputProblem::None;
    PageText text = PageText::Title;  // LineBreakInText, Unencodable
    char32_t character = 0;           // Unencodable
    bool invalidUtf8 = false;         // Unencodable: bytes that are not UTF-8
    bool ok() const { return problem == PageInputProblem::None; }
};

// The checks of the page inputs, in this order:
//   1. a source has been read;
//   2. the title is not empty;  3. the copyright notice is not empty;
//   4. neither holds a line break (title first);
//   5. each text has a CP932 form (title, copyright, line-break text);
//   6. an R7 source (isR7Source(sourceName)) has a line-break text that is
//      not only bytes of code 32 or below.
// Returns the first problem found. The texts that passed step 5 are stored
// in `encoded` as CP932 bytes. The last step is a question rather than a
// refusal: the caller decides whether the user may go on without the text.
PageInputCheck checkPageInputs(bool sourceRead, std::string_view sourceName, const TypedPageTexts& typed,
                               PageInputs& encoded);

// The check of the project file's name, once it is known (after the page
// inputs): true when it names the source itself, or a link or hard link to
// it. Writing it would lose the source, so both front ends refuse it.
bool targetIsTheSource(const std::string& sourcePath, const std::string& targetPath);

}  // namespace rq

/*
 * Puts a newly read table in the document.
 */
#include "mainwindow/SourceDocument.h"

#include <utility>

namespace rq {

SourceTable SourceDocument::replace(std::string path, SourceTable table) {
    // From here `table` holds the previous one.
    std::swap(table_, table);
    path_ = std::move(path);
    loaded_ = true;
    return table;
}

}  // namespace rq

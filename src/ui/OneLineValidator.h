#pragma once
// Keeps line breaks out of a one-line edit box: a paste of "Title\r\nMore"
// arrives as "TitleMore" (the box also filters text set by the program). The
// generate command still checks the boxes before it writes, for text that
// reaches them some other way.
#include <QValidator>

namespace rq::ui {

class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

}  // namespace rq::ui

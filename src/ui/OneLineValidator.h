#pragma once
// Keeps line breaks out of a one-line edit box: a paste of "Title\r\nMore"
// arrives as "TitleMore". Text set by the program is not validated, so the
// generate command still checks the boxes before it writes.
#include <QValidator>

namespace rq::ui {

class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

}  // namespace rq::ui

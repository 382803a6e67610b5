#include "ui/OneLineValidator.h"

namespace rq::ui {

QValidator::State OneLineValidator::validate(QString& input, int& pos) const {
    // The edit box takes the changed text when the state is not Invalid.
    for (qsizetype i = input.size(); i-- > 0;) {
        const QChar ch = input.at(i);
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            input.remove(i, 1);
            if (pos > i) --pos;
        }
    }
    return Acceptable;
}

}  // namespace rq::ui

#pragma once

#include <QString>

namespace vtr {

// "description|patterns;patterns|..." in the form Qt's file dialog takes
// ("description (*.a *.A *.b *.B);;..."). Each pattern is offered in lower and
// upper case, since names on this system are case-sensitive.
QString qtDialogFilter(const QString &filterText);

} // namespace vtr

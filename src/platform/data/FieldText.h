#pragma once
// Text typed into a control bound to a field (a grid cell, an edit).
#include "Field.h"

namespace vz::data {

// As Field::setText, with numbers taken as the field shows them ("1.500,00", "R$ 1.500,00") and a
// refusal naming the field by `label`, the title or caption the user sees it under.
void setFieldTextAs(Field& field, const QString& text, const QString& label);

} // namespace vz::data

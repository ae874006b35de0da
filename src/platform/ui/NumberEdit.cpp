#include "NumberEdit.h"

#include "EditGuards.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/TypedNumber.h"

namespace vz::ui {

NumberEdit::NumberEdit(QWidget* parent) : QLineEdit(parent), m_format(QStringLiteral(",0.00;-,0.00"))
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::editingFinished, this, [this] { check(); });
}

void NumberEdit::setDisplayFormat(const QString& format)
{
    m_format = format;
    double v = 0;
    if (tryValue(v)) setValue(v);
}

bool NumberEdit::tryValue(double& value) const
{
    const QString t = text().trimmed();
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    return text::tryTypedToFloat(t, value);
}

double NumberEdit::value() const
{
    double v = 0;
    return tryValue(v) ? v : 0;
}

void NumberEdit::setValue(double value)
{
    setText(text::formatFloat(m_format, value));
}

bool NumberEdit::check()
{
    // The refusal takes the focus away for a moment: that is no second leaving of the edit.
    if (m_checking) return false;
    double v = 0;
    if (tryValue(v)) {
        if (!text().trimmed().isEmpty()) setValue(v);
        return true;
    }
    m_checking = true;
    ShowRefusal(this, QStringLiteral("'%1' não é um valor numérico válido para o campo '%2'")
                          .arg(text(), LabelShown(this, toolTip())));
    m_checking = false;
    selectAll();
    return false;
}

} // namespace vz::ui

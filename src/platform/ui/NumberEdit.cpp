/*
 * A line edit for numbers in the program's typed format: it parses with tryTypedToFloat, shows
 * values through formatFloat and the display format, and checks the text each time editing
 * finishes. check refuses text that does not parse or has more significant digits than a double
 * keeps, shows the refusal naming the label, and selects the text for correction.
 */
#include "NumberEdit.h"

#include "EditGuards.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/TypedNumber.h"

namespace vz::ui {

namespace {

// The digits a double keeps exactly: a longer number would be shown and used rounded.
constexpr int kMaxDigitos = 15;

// Significant digits of a typed number: without the zeros before the first digit and after the last
// decimal one.
int digitosSignificativos(const QString& typed)
{
    QString plain;
    // When the text cannot be ungrouped, the raw text is counted. Example: "001500,2500" gives
    // 1500 and 25, which is 6 digits. "0,00120" has an empty integer part, so the fraction's
    // leading zeros go too, leaving "12", which is 2 digits.
    if (!text::ungroupTypedNumber(typed.trimmed(), plain)) plain = typed;
    QString inteiro, fracao;
    bool depoisDaVirgula = false;
    for (const QChar c : plain) {
        if (c == u',') depoisDaVirgula = true;
        else if (c.isDigit()) (depoisDaVirgula ? fracao : inteiro) += c;
    }
    qsizetype ini = 0;
    while (ini < inteiro.size() && inteiro.at(ini) == u'0') ++ini;
    inteiro = inteiro.mid(ini);
    while (!fracao.isEmpty() && fracao.back() == u'0') fracao.chop(1);
    if (inteiro.isEmpty()) {
        ini = 0;
        while (ini < fracao.size() && fracao.at(ini) == u'0') ++ini;
        fracao = fracao.mid(ini);
    }
    return int(inteiro.size() + fracao.size());
}

} // namespace

NumberEdit::NumberEdit(QWidget* parent) : QLineEdit(parent), m_format(QStringLiteral(",0.00;-,0.00"))
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::editingFinished, this, [this] { check(); });
}

void NumberEdit::setDisplayFormat(const QString& format)
{
    m_format = format;
    // An empty text counts as 0, so changing the format of an empty edit shows a formatted zero.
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
    QString recusa;
    if (!tryValue(v)) {
        recusa = QStringLiteral("'%1' não é um valor numérico válido para o campo '%2'")
                     .arg(text(), LabelShown(this, toolTip()));
    } else if (digitosSignificativos(text()) > kMaxDigitos) {
        recusa = QStringLiteral("'%1' tem mais de %2 algarismos: o campo '%3' não guarda esse valor exato")
                     .arg(text())
                     .arg(kMaxDigitos)
                     .arg(LabelShown(this, toolTip()));
    } else {
        // An empty text stays empty instead of being shown as a formatted 0.
        if (!text().trimmed().isEmpty()) setValue(v);
        return true;
    }
    // ShowRefusal moves the focus, which emits editingFinished again. m_checking makes that nested
    // check return at once.
    m_checking = true;
    ShowRefusal(this, recusa);
    m_checking = false;
    // Selecting the text lets the user's next keystroke replace the refused text.
    selectAll();
    return false;
}

void NumberEdit::refuseOutOfRange()
{
    // The same guard, so the focus moved by the refusal does not run check.
    m_checking = true;
    ShowRefusal(this, QStringLiteral("O valor %1 está fora do intervalo do campo '%2'")
                          .arg(text().trimmed(), LabelShown(this, toolTip())));
    m_checking = false;
    selectAll();
}

} // namespace vz::ui

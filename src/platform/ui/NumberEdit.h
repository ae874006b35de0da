#pragma once
// A number typed as the program shows it ("1.500,00", "-1.500,00"): every keystroke is kept, as in
// the grids, and a text that is not a number is refused when the edit is left (naming the label the
// user sees) instead of being cut to something else.
#include <QLineEdit>
#include <QString>

namespace vz::ui {

class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget* parent = nullptr);

    // How a number is shown (Delphi format text; ",0.00;-,0.00" unless set).
    QString displayFormat() const { return m_format; }
    void setDisplayFormat(const QString& format);

    // The number typed (0 for an empty text); false when the text is not a number.
    bool tryValue(double& value) const;
    // The number typed, 0 when the text is not one.
    double value() const;
    // Shows `value` in the display format.
    void setValue(double value);

    // Refuses a text that is not a number, or one of more than 15 significant digits (it would be
    // rounded): the refusal is shown and the edit keeps the focus.
    // Otherwise shows the number in the display format; true.
    bool check();
    // Refuses the number as one the field it is used for cannot hold (found where it is used: a
    // parameter's or a column's type), naming the label; the edit keeps the focus.
    void refuseOutOfRange();

private:
    QString m_format;
    bool m_checking = false;
};

} // namespace vz::ui

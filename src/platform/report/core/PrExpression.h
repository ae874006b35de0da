#pragma once
// Report expressions: literals ('text', "text", numbers), names (Page, PagesCount, Date, Time,
// Now, DataSet.Field, DataSet.RecordCount, DataSet.RecNo), + - * / div mod, comparisons, and, or,
// not, parentheses and a few functions (FormatFloat, FormatDateTime, IntToStr, FloatToStr,
// DateToStr, UpperCase, LowerCase, Trim, Copy, Length, IIF). Names are compared ignoring case;
// "+" with a text on either side joins the values' texts (pt-BR formatting).
//
// Memo texts hold expressions in brackets: "Cliente: [QryRelatorio.NOME]"; "[[" is a literal "[".
#include "platform/data/Value.h"
#include "platform/text/Exceptions.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vz::report {

// An expression that does not parse, or a name the report does not know.
class EprExpressionError : public Exception {
public:
    using Exception::Exception;
};

// What expressions read: the value of a dotted name ({"Page"}, {"QryRelatorio", "NOME"}).
class IprExpressionContext {
public:
    virtual ~IprExpressionContext() = default;
    virtual Value ResolveName(const QStringList& parts) = 0;
};

struct TprExprNode;

// A parsed expression, evaluated many times.
class TprExpression {
public:
    TprExpression();
    ~TprExpression();
    TprExpression(TprExpression&&) noexcept;
    TprExpression& operator=(TprExpression&&) noexcept;

    // Raises EprExpressionError naming the expression and what is wrong.
    static TprExpression Parse(const QString& text);
    Value Evaluate(IprExpressionContext& ctx) const;
    const QString& Text() const { return m_text; }
    // True when the expression reads the page count (its value is known only after preparation).
    bool UsesPageCount() const { return m_usesPageCount; }

private:
    QString m_text;
    std::unique_ptr<TprExprNode> m_root;
    bool m_usesPageCount = false;
};

// A memo's text split into literal parts and expressions.
class TprMemoText {
public:
    static TprMemoText Parse(const QString& text);
    QString Expand(IprExpressionContext& ctx) const;
    bool HasExpressions() const { return m_hasExpressions; }
    bool UsesPageCount() const;

private:
    struct Part {
        QString literal;
        std::shared_ptr<TprExpression> expr; // null: literal
    };
    std::vector<Part> m_parts;
    bool m_hasExpressions = false;
};

// The text a value shows in a report: dates DD/MM/YYYY (with the time when not midnight),
// numbers with the decimal comma, Null as "".
QString ValueText(const Value& v);

} // namespace vz::report

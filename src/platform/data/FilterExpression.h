#pragma once
// Filter expressions of in-memory datasets: parentheses, AND/OR/NOT, = <> < <= > >=, LIKE with
// % and _, IN (...), IS [NOT] NULL, UPPER/LOWER/TRIM, + - * /, quoted literals ('' inside a
// literal is one quote), numbers with "." or "," as decimal point. Literals compared with a
// field are converted to the field's type ('05/03/2024' for a date field); comparisons with Null
// are false. A text is parsed once (parse) and bound once per view build (bind).
#include "Field.h"
#include "Value.h"

#include <QString>

#include <functional>
#include <memory>

namespace vz::data {

struct FilterNode;

class BoundFilter {
public:
    explicit BoundFilter(std::unique_ptr<FilterNode> root);
    ~BoundFilter();
    BoundFilter(const BoundFilter&) = delete;
    BoundFilter& operator=(const BoundFilter&) = delete;

    // True when the row (values in field order) passes.
    bool matches(const Value* row) const;

private:
    std::unique_ptr<FilterNode> m_root;
};

class FilterExpression {
public:
    using FieldResolver = std::function<const Field*(const QString& name)>;

    // Raises EDatabaseError (Portuguese text naming the position) on a syntax error.
    static std::shared_ptr<const FilterExpression> parse(const QString& text);
    ~FilterExpression();

    const QString& text() const { return m_text; }
    bool isEmpty() const { return !m_root; }

    // Resolves field names and converts literals. Raises EDatabaseError for an unknown field or
    // a literal that is not a value of the field's type. `caseInsensitive`: text comparisons and
    // LIKE ignore case; `partialCompare`: a text literal ending in '*' compared with = or <>
    // matches by prefix.
    std::unique_ptr<BoundFilter> bind(const FieldResolver& resolve, bool caseInsensitive,
                                      bool partialCompare) const;

private:
    FilterExpression() = default;
    QString m_text;
    std::unique_ptr<FilterNode> m_root;
};

} // namespace vz::data

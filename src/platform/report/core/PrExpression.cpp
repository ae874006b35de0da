#include "PrExpression.h"

#include "platform/text/DelphiConv.h"

#include <QHash>

#include <cmath>
#include <functional>

namespace vz::report {

struct TprExprNode {
    enum class Op {
        Literal,
        Name,
        Call,
        Neg,
        Not,
        Add,
        Sub,
        Mul,
        Div,
        IntDiv,
        Mod,
        Eq,
        Ne,
        Lt,
        Gt,
        Le,
        Ge,
        And,
        Or
    };
    Op op = Op::Literal;
    Value value;       // literal
    QStringList parts; // name; call: parts[0] is the function
    std::vector<std::unique_ptr<TprExprNode>> args;
};

namespace {

using Node = TprExprNode;
using Op = TprExprNode::Op;

[[noreturn]] void fail(const QString& expr, const QString& what)
{
    throw EprExpressionError(QStringLiteral("Expressão inválida [%1]: %2").arg(expr, what));
}

class Parser {
public:
    explicit Parser(const QString& text) : s(text) {}

    std::unique_ptr<Node> parseAll()
    {
        auto n = parseOr();
        skipWs();
        if (pos < s.size()) fail(s, QStringLiteral("texto inesperado \"%1\"").arg(s.mid(pos)));
        return n;
    }
    bool usesPageCount = false;

private:
    const QString& s;
    qsizetype pos = 0;

    void skipWs()
    {
        while (pos < s.size() && s[pos].isSpace()) ++pos;
    }
    bool peekChar(QChar c)
    {
        skipWs();
        return pos < s.size() && s[pos] == c;
    }
    bool eat(QLatin1String tok)
    {
        skipWs();
        if (s.mid(pos, tok.size()) == tok) {
            pos += tok.size();
            return true;
        }
        return false;
    }
    // A keyword operator (and, or, not, div, mod) not followed by a name character.
    bool eatWord(QLatin1String word)
    {
        skipWs();
        if (s.mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0) return false;
        const qsizetype end = pos + word.size();
        if (end < s.size() && (s[end].isLetterOrNumber() || s[end] == u'_')) return false;
        pos = end;
        return true;
    }
    static std::unique_ptr<Node> bin(Op op, std::unique_ptr<Node> a, std::unique_ptr<Node> b)
    {
        auto n = std::make_unique<Node>();
        n->op = op;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return n;
    }
    std::unique_ptr<Node> parseOr()
    {
        auto a = parseAnd();
        while (eatWord(QLatin1String("or"))) a = bin(Op::Or, std::move(a), parseAnd());
        return a;
    }
    std::unique_ptr<Node> parseAnd()
    {
        auto a = parseCmp();
        while (eatWord(QLatin1String("and"))) a = bin(Op::And, std::move(a), parseCmp());
        return a;
    }
    std::unique_ptr<Node> parseCmp()
    {
        auto a = parseAdd();
        static const std::pair<const char*, Op> ops[] = {{"<>", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
                                                         {"=", Op::Eq},  {"<", Op::Lt},  {">", Op::Gt}};
        for (const auto& [tok, op] : ops)
            if (eat(QLatin1String(tok))) return bin(op, std::move(a), parseAdd());
        return a;
    }
    std::unique_ptr<Node> parseAdd()
    {
        auto a = parseMul();
        for (;;) {
            if (eat(QLatin1String("+"))) a = bin(Op::Add, std::move(a), parseMul());
            else if (eat(QLatin1String("-"))) a = bin(Op::Sub, std::move(a), parseMul());
            else return a;
        }
    }
    std::unique_ptr<Node> parseMul()
    {
        auto a = parseUnary();
        for (;;) {
            if (eat(QLatin1String("*"))) a = bin(Op::Mul, std::move(a), parseUnary());
            else if (eat(QLatin1String("/"))) a = bin(Op::Div, std::move(a), parseUnary());
            else if (eatWord(QLatin1String("div"))) a = bin(Op::IntDiv, std::move(a), parseUnary());
            else if (eatWord(QLatin1String("mod"))) a = bin(Op::Mod, std::move(a), parseUnary());
            else return a;
        }
    }
    std::unique_ptr<Node> parseUnary()
    {
        if (eat(QLatin1String("-"))) {
            auto n = std::make_unique<Node>();
            n->op = Op::Neg;
            n->args.push_back(parseUnary());
            return n;
        }
        if (eatWord(QLatin1String("not"))) {
            auto n = std::make_unique<Node>();
            n->op = Op::Not;
            n->args.push_back(parseUnary());
            return n;
        }
        return parsePrimary();
    }
    std::unique_ptr<Node> parsePrimary()
    {
        skipWs();
        if (pos >= s.size()) fail(s, QStringLiteral("fim inesperado"));
        const QChar c = s[pos];
        if (c == u'(') {
            ++pos;
            auto n = parseOr();
            if (!eat(QLatin1String(")"))) fail(s, QStringLiteral("falta \")\""));
            return n;
        }
        if (c == u'\'' || c == u'"') {
            ++pos;
            QString text;
            for (;;) {
                if (pos >= s.size()) fail(s, QStringLiteral("texto sem aspas de fechamento"));
                if (s[pos] == c) {
                    if (pos + 1 < s.size() && s[pos + 1] == c) {
                        text += c;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                text += s[pos++];
            }
            auto n = std::make_unique<Node>();
            n->value = Value(text);
            return n;
        }
        if (c.isDigit()) {
            const qsizetype start = pos;
            bool real = false;
            while (pos < s.size() && (s[pos].isDigit() || (s[pos] == u'.' && !real))) {
                if (s[pos] == u'.') real = true;
                ++pos;
            }
            auto n = std::make_unique<Node>();
            const QString num = s.mid(start, pos - start);
            if (real) n->value = Value(num.toDouble());
            else n->value = Value(num.toLongLong());
            return n;
        }
        if (c.isLetter() || c == u'_') {
            QStringList parts;
            for (;;) {
                const qsizetype start = pos;
                while (pos < s.size() && (s[pos].isLetterOrNumber() || s[pos] == u'_')) ++pos;
                if (start == pos) fail(s, QStringLiteral("nome esperado depois de \".\""));
                parts << s.mid(start, pos - start);
                if (pos < s.size() && s[pos] == u'.') {
                    ++pos;
                    continue;
                }
                break;
            }
            auto n = std::make_unique<Node>();
            n->parts = parts;
            if (peekChar(u'(')) {
                ++pos;
                n->op = Op::Call;
                if (!eat(QLatin1String(")"))) {
                    do {
                        n->args.push_back(parseOr());
                    } while (eat(QLatin1String(",")));
                    if (!eat(QLatin1String(")"))) fail(s, QStringLiteral("falta \")\""));
                }
            } else {
                n->op = Op::Name;
                if (parts.size() == 1 &&
                    (parts[0].compare(QLatin1String("PagesCount"), Qt::CaseInsensitive) == 0 ||
                     parts[0].compare(QLatin1String("PageCount"), Qt::CaseInsensitive) == 0))
                    usesPageCount = true;
            }
            return n;
        }
        fail(s, QStringLiteral("caractere inesperado \"%1\"").arg(c));
    }
};

bool isText(const Value& v)
{
    return v.type() == ValueType::String;
}

Value arith(Op op, const Value& a, const Value& b)
{
    if (op == Op::Add && (isText(a) || isText(b))) return Value(ValueText(a) + ValueText(b));
    const bool ints =
        (a.type() == ValueType::Integer || a.isNull()) && (b.type() == ValueType::Integer || b.isNull());
    switch (op) {
    case Op::Add: return ints ? Value(a.toInt64() + b.toInt64()) : Value(a.toDouble() + b.toDouble());
    case Op::Sub: return ints ? Value(a.toInt64() - b.toInt64()) : Value(a.toDouble() - b.toDouble());
    case Op::Mul: return ints ? Value(a.toInt64() * b.toInt64()) : Value(a.toDouble() * b.toDouble());
    case Op::Div:
        if (b.toDouble() == 0) throw EprExpressionError(QStringLiteral("Divisão por zero"));
        return Value(a.toDouble() / b.toDouble());
    case Op::IntDiv:
        if (b.toInt64() == 0) throw EprExpressionError(QStringLiteral("Divisão por zero"));
        return Value(a.toInt64() / b.toInt64());
    case Op::Mod:
        if (b.toInt64() == 0) throw EprExpressionError(QStringLiteral("Divisão por zero"));
        return Value(a.toInt64() % b.toInt64());
    default: return Value();
    }
}

int compareValues(const Value& a, const Value& b)
{
    if (isText(a) || isText(b)) return ValueText(a).compare(ValueText(b));
    return Value::compare(a, b);
}

QDateTime asDateTime(const Value& v)
{
    if (v.isDateLike()) return v.toDateTime();
    return text::fromDelphiDateTime(v.toDouble());
}

Value callFunction(const QString& name, const std::vector<Value>& a)
{
    const QString f = name.toUpper();
    auto need = [&](size_t n) {
        if (a.size() != n)
            throw EprExpressionError(QStringLiteral("Função %1 espera %2 argumento(s)").arg(name).arg(n));
    };
    if (f == QLatin1String("FORMATFLOAT")) {
        need(2);
        return Value(text::formatFloat(ValueText(a[0]), a[1].toDouble()));
    }
    if (f == QLatin1String("FORMATDATETIME")) {
        need(2);
        return Value(text::formatDateTime(ValueText(a[0]), asDateTime(a[1])));
    }
    if (f == QLatin1String("INTTOSTR")) {
        need(1);
        return Value(text::intToStr(a[0].toInt64()));
    }
    if (f == QLatin1String("FLOATTOSTR")) {
        need(1);
        return Value(text::floatToStr(a[0].toDouble()));
    }
    if (f == QLatin1String("DATETOSTR")) {
        need(1);
        return Value(text::dateToStr(asDateTime(a[0]).date()));
    }
    if (f == QLatin1String("UPPERCASE")) {
        need(1);
        return Value(ValueText(a[0]).toUpper());
    }
    if (f == QLatin1String("LOWERCASE")) {
        need(1);
        return Value(ValueText(a[0]).toLower());
    }
    if (f == QLatin1String("TRIM")) {
        need(1);
        return Value(ValueText(a[0]).trimmed());
    }
    if (f == QLatin1String("LENGTH")) {
        need(1);
        return Value(qint64(ValueText(a[0]).size()));
    }
    if (f == QLatin1String("COPY")) {
        need(3);
        const qint64 from = std::max<qint64>(1, a[1].toInt64());
        return Value(ValueText(a[0]).mid(from - 1, std::max<qint64>(0, a[2].toInt64())));
    }
    if (f == QLatin1String("IIF")) {
        need(3);
        return a[0].toBool() ? a[1] : a[2];
    }
    throw EprExpressionError(QStringLiteral("Função desconhecida: %1").arg(name));
}

Value eval(const Node& n, IprExpressionContext& ctx)
{
    switch (n.op) {
    case Op::Literal: return n.value;
    case Op::Name: return ctx.ResolveName(n.parts);
    case Op::Call: {
        std::vector<Value> args;
        args.reserve(n.args.size());
        for (const auto& a : n.args) args.push_back(eval(*a, ctx));
        return callFunction(n.parts.join(u'.'), args);
    }
    case Op::Neg: {
        const Value v = eval(*n.args[0], ctx);
        return v.type() == ValueType::Integer ? Value(-v.toInt64()) : Value(-v.toDouble());
    }
    case Op::Not: return Value(!eval(*n.args[0], ctx).toBool());
    case Op::And: return Value(eval(*n.args[0], ctx).toBool() && eval(*n.args[1], ctx).toBool());
    case Op::Or: return Value(eval(*n.args[0], ctx).toBool() || eval(*n.args[1], ctx).toBool());
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Gt:
    case Op::Le:
    case Op::Ge: {
        const int c = compareValues(eval(*n.args[0], ctx), eval(*n.args[1], ctx));
        switch (n.op) {
        case Op::Eq: return Value(c == 0);
        case Op::Ne: return Value(c != 0);
        case Op::Lt: return Value(c < 0);
        case Op::Gt: return Value(c > 0);
        case Op::Le: return Value(c <= 0);
        default: return Value(c >= 0);
        }
    }
    default: return arith(n.op, eval(*n.args[0], ctx), eval(*n.args[1], ctx));
    }
}

} // namespace

TprExpression::TprExpression() = default;
TprExpression::~TprExpression() = default;
TprExpression::TprExpression(TprExpression&&) noexcept = default;
TprExpression& TprExpression::operator=(TprExpression&&) noexcept = default;

TprExpression TprExpression::Parse(const QString& text)
{
    TprExpression e;
    e.m_text = text;
    Parser p(e.m_text);
    e.m_root = p.parseAll();
    e.m_usesPageCount = p.usesPageCount;
    return e;
}

Value TprExpression::Evaluate(IprExpressionContext& ctx) const
{
    if (!m_root) return Value();
    return eval(*m_root, ctx);
}

TprMemoText TprMemoText::Parse(const QString& text)
{
    TprMemoText m;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'[' && i + 1 < text.size() && text[i + 1] == u'[') {
            literal += u'[';
            i += 2;
            continue;
        }
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        // An expression up to the matching "]" (brackets inside quotes do not count).
        qsizetype j = i + 1;
        int depth = 1;
        QChar quote;
        for (; j < text.size(); ++j) {
            const QChar d = text[j];
            if (!quote.isNull()) {
                if (d == quote) quote = QChar();
                continue;
            }
            if (d == u'\'' || d == u'"') quote = d;
            else if (d == u'[') ++depth;
            else if (d == u']' && --depth == 0) break;
        }
        if (j >= text.size())
            throw EprExpressionError(
                QStringLiteral("Expressão sem \"]\" de fechamento no texto: %1").arg(text));
        if (!literal.isEmpty()) m.m_parts.push_back({literal, nullptr});
        literal.clear();
        m.m_parts.push_back(
            {QString(), std::make_shared<TprExpression>(TprExpression::Parse(text.mid(i + 1, j - i - 1)))});
        m.m_hasExpressions = true;
        i = j + 1;
    }
    if (!literal.isEmpty()) m.m_parts.push_back({literal, nullptr});
    return m;
}

QString TprMemoText::Expand(IprExpressionContext& ctx) const
{
    QString out;
    for (const Part& p : m_parts) out += p.expr ? ValueText(p.expr->Evaluate(ctx)) : p.literal;
    return out;
}

bool TprMemoText::UsesPageCount() const
{
    for (const Part& p : m_parts)
        if (p.expr && p.expr->UsesPageCount()) return true;
    return false;
}

QString ValueText(const Value& v)
{
    switch (v.type()) {
    case ValueType::Null: return QString();
    case ValueType::String: return v.stringRef();
    case ValueType::DateTime: return text::dateTimeToStr(v.toDateTime());
    case ValueType::Time: return text::timeToStr(v.toTime());
    case ValueType::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

} // namespace vz::report

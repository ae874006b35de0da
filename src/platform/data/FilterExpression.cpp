/*
 * Compiles a text filter into a tree and tests rows against it. tokenize splits the text, and
 * Parser, a recursive descent parser, builds a FilterNode tree that FilterExpression keeps as
 * m_root. bind copies that tree and gives each field name its row index. It also converts string
 * literals to the types of the fields they meet, precompiles constant LIKE patterns and folds
 * constant subtrees into literals; the result is a BoundFilter. BoundFilter::matches evaluates the
 * bound tree against a row, an array of Values indexed by field index. A null operand makes a
 * comparison, LIKE or IN false, but never an error.
 */
#include "FilterExpression.h"

#include "platform/text/DelphiConv.h"

#include <QLocale>

#include <vector>

namespace vz::data {

using namespace vz::text;

// The meaning of FilterNode::op depends on kind: a CmpOp for Compare, an ArithOp for Arith, a
// FuncId for Func.
enum class NodeKind { Literal, FieldRef, Or, And, Not, Compare, Like, IsNull, In, Arith, Negate, Func };
enum class CmpOp { Eq, Ne, Lt, Le, Gt, Ge };
enum class ArithOp { Add, Sub, Mul, Div, Concat };
enum class FuncId { Upper, Lower, Trim, TrimLeft, TrimRight };
enum class LikeKind { General, Equal, StartsWith, EndsWith, Contains, Any };

// Children by kind: Compare and Arith have two, Like has the text and then the pattern, In has the
// tested value followed by the list, and Not, Negate, IsNull and Func have one.
struct FilterNode {
    NodeKind kind = NodeKind::Literal;
    int op = 0;
    bool negate = false; // NOT LIKE, NOT IN, IS NOT NULL
    Value literal;
    QString name; // field or function name as written
    // The index into the row array. It stays -1 in parsed trees and is set only on FieldRef nodes
    // by bindNode.
    int field = -1;
    int pos = 0; // 1-based position in the text
    std::vector<std::unique_ptr<FilterNode>> kids;
    // Set by bind.
    bool ci = false;
    // Set on Eq/Ne comparisons whose right literal ended in '*'; the literal is stored without the
    // '*'.
    bool partial = false;
    // Set when the LIKE pattern had no field reference, so likeKind and likeText hold it
    // precompiled.
    bool likeConst = false;
    LikeKind likeKind = LikeKind::General;
    QString likeText;
    QChar likeEscape;       // ESCAPE 'c' of a LIKE; null for none
    // Evaluation writes into this buffer through const nodes. Evaluations of one bound tree
    // therefore share it and must not run at the same time.
    mutable QString folded; // UPPER / LOWER of the row being read, storage kept across rows

    // Copies only what the parser sets; kids, field and the bind results are left at their
    // defaults so that bindNode fills them in.
    std::unique_ptr<FilterNode> cloneShallow() const
    {
        auto n = std::make_unique<FilterNode>();
        n->kind = kind;
        n->op = op;
        n->negate = negate;
        n->literal = literal;
        n->name = name;
        n->pos = pos;
        n->likeEscape = likeEscape;
        return n;
    }
};

namespace {

// --- evaluation ----------------------------------------------------------------------------------
bool numericLike(const Value& v)
{
    // Booleans count as numbers, so TRUE compares equal to 1.
    return v.isNumeric() || v.type() == ValueType::Boolean;
}

bool parseNumber(const QString& s, double& out)
{
    // The platform conversion is tried first. If it fails, QLocale::c() reads the trimmed text
    // with '.' as the decimal point.
    if (tryStrToFloat(s, out)) return true;
    bool ok = false;
    out = QLocale::c().toDouble(s.trimmed(), &ok);
    return ok;
}

template <class T>
int sign3(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The kinds are tried in order: text with text, numbers with numbers, dates with dates, then a
// number or a date against text that parses as one. Example: Integer 5 against String "10" parses
// 10 and gives -1, where a comparison as text would put "5" after "10".
int compareValues(const Value& a, const Value& b, bool ci)
{
    const ValueType ta = a.type(), tb = b.type();
    if (ta == ValueType::String && tb == ValueType::String) {
        const int c =
            QString::compare(a.stringRef(), b.stringRef(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (numericLike(a) && numericLike(b)) return Value::compare(a, b);
    if (a.isDateLike() && b.isDateLike()) return Value::compare(a, b);
    double d = 0;
    if (numericLike(a) && tb == ValueType::String && parseNumber(b.stringRef(), d))
        return sign3(a.toDouble(), d);
    if (numericLike(b) && ta == ValueType::String && parseNumber(a.stringRef(), d))
        return sign3(d, b.toDouble());
    QDateTime dt;
    if (a.isDateLike() && tb == ValueType::String && tryStrToDateTime(b.stringRef(), dt))
        return sign3(a.toMsecs(), msecsFromDateTime(dt));
    if (b.isDateLike() && ta == ValueType::String && tryStrToDateTime(a.stringRef(), dt))
        return sign3(msecsFromDateTime(dt), b.toMsecs());
    // Anything left goes to Value::compare, with the case option passed on.
    return Value::compare(a, b, ci);
}

QString textOf(const Value& v)
{
    return v.type() == ValueType::String ? v.stringRef() : v.toString();
}

// The text of `v` without a copy when it is one; other values are written into `tmp`.
const QString& textRef(const Value& v, QString& tmp)
{
    if (v.type() == ValueType::String) return v.stringRef();
    tmp = v.toString();
    return tmp;
}

// Simple case mappings of Latin-1: [0] upper, [1] lower.
struct Latin1Case {
    // The table is indexed by code unit 0 to 255; case mapping of a character in this range stays
    // in this range, except for the characters that the caller skips.
    char16_t map[2][256];
    Latin1Case()
    {
        for (int c = 0; c < 256; ++c) {
            map[0][c] = char16_t(QChar::toUpper(char32_t(c)));
            map[1][c] = char16_t(QChar::toLower(char32_t(c)));
        }
    }
};

// UPPER / LOWER of `s` written into `buf`, which keeps its storage from row to row. Latin-1 maps
// one character to one (but "ß", whose upper case is "SS"); anything else goes through QString.
const QString& caseInto(const QString& s, bool upper, QString& buf)
{
    // The table is built once, on first use.
    static const Latin1Case table;
    const qsizetype n = s.size();
    const char16_t* in = reinterpret_cast<const char16_t*>(s.constData());
    bool latin1 = true;
    // The fast path is abandoned on any character above U+00FF, and, when upper-casing, on U+00DF,
    // whose upper case is two characters.
    for (qsizetype i = 0; i < n && latin1; ++i) latin1 = in[i] < 0x100 && !(upper && in[i] == 0xDF);
    if (!latin1) {
        buf = upper ? s.toUpper() : s.toLower();
        return buf;
    }
    // resize keeps buf's allocation from the last row, so folding each row allocates nothing once
    // the buffer is large enough.
    buf.resize(n);
    char16_t* out = reinterpret_cast<char16_t*>(buf.data());
    const char16_t* m = table.map[upper ? 0 : 1];
    for (qsizetype i = 0; i < n; ++i) out[i] = m[in[i]];
    return buf;
}

// A LIKE pattern is compiled with its wildcards as two private-use characters, so that an escaped
// "%" or "_" is a plain character of the text.
constexpr char16_t kAnyRun = u'\uE000';
// Paired with kAnyRun: '%' becomes kAnyRun and '_' becomes kAnyOne.
constexpr char16_t kAnyOne = u'\uE001';

// The pattern with its wildcards as kAnyRun / kAnyOne; a character after `escape` (when not null)
// stands for itself. False when the pattern ends in the escape character.
bool compileLike(const QString& pattern, QChar escape, QString& out)
{
    out.clear();
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (!escape.isNull() && c == escape) {
            // An escape as the last character has nothing to quote and makes the pattern invalid.
            if (++i >= pattern.size()) return false;
            out += pattern[i];
        } else if (c == u'%') out += QChar(kAnyRun);
        else if (c == u'_') out += QChar(kAnyOne);
        else out += c;
    }
    return true;
}

// LIKE over a compiled pattern; both texts already folded when ignoring case.
bool likeGeneral(const QString& s, const QString& p)
{
    // Matches left to right. star records the position of the last kAnyRun, and mark the text
    // position where it last stopped. On a mismatch, that kAnyRun absorbs one more character and
    // matching resumes. Example: pattern a%c on text abbc gives a, then star; b≠c retries twice
    // until c matches.
    int si = 0, pi = 0, star = -1, mark = 0;
    const int sn = int(s.size()), pn = int(p.size());
    while (si < sn) {
        if (pi < pn && (p[pi] == kAnyOne || (p[pi] == s[si] && p[pi] != kAnyRun))) {
            ++si;
            ++pi;
        } else if (pi < pn && p[pi] == kAnyRun) {
            star = pi++;
            mark = si;
        } else if (star >= 0) {
            pi = star + 1;
            si = ++mark;
        } else return false;
    }
    while (pi < pn && p[pi] == kAnyRun) ++pi;
    return pi == pn;
}

// Picks a cheaper matcher when the pattern allows one. Examples: "abc" gives Equal; "abc%" gives
// StartsWith "abc"; "%abc" gives EndsWith; "%abc%" gives Contains "abc"; "%" or "%%" gives Any;
// anything containing '_', or "a%b", stays General.
void classifyLike(const QString& compiled, LikeKind& kind, QString& text)
{
    kind = LikeKind::General;
    text = compiled;
    // kAnyOne needs per-character matching, so any such pattern stays General.
    if (compiled.contains(QChar(kAnyOne))) return;
    const int pc = int(compiled.count(QChar(kAnyRun)));
    if (pc == 0) {
        kind = LikeKind::Equal;
        return;
    }
    if (pc == int(compiled.size())) {
        kind = LikeKind::Any;
        return;
    }
    if (pc == 1 && compiled.endsWith(QChar(kAnyRun))) {
        kind = LikeKind::StartsWith;
        text = compiled.left(compiled.size() - 1);
        return;
    }
    if (pc == 1 && compiled.startsWith(QChar(kAnyRun))) {
        kind = LikeKind::EndsWith;
        text = compiled.mid(1);
        return;
    }
    if (pc == 2 && compiled.startsWith(QChar(kAnyRun)) && compiled.endsWith(QChar(kAnyRun)) &&
        compiled.size() > 2) {
        kind = LikeKind::Contains;
        text = compiled.mid(1, compiled.size() - 2);
    }
}

bool likeMatch(QStringView s, LikeKind kind, const QString& text, bool ci)
{
    const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
    switch (kind) {
    case LikeKind::Any: return true;
    case LikeKind::Equal: return s.compare(text, cs) == 0;
    case LikeKind::StartsWith: return s.startsWith(text, cs);
    case LikeKind::EndsWith: return s.endsWith(text, cs);
    case LikeKind::Contains: return s.contains(text, cs);
    // Under ci the pattern was upper-cased when compiled, so the text is upper-cased here to
    // match. The other kinds rely on Qt's case-insensitive comparison instead.
    case LikeKind::General: return likeGeneral(ci ? s.toString().toUpper() : s.toString(), text);
    }
    return false;
}

// A forward declaration, because evalValue and evalBool call each other.
bool evalBool(const FilterNode& n, const Value* row);

// The result refers to the node's literal, the row entry, or `tmp`, so the caller must keep tmp
// alive while it uses the result. Each recursive call passes its own local temporary.
const Value& evalValue(const FilterNode& n, const Value* row, Value& tmp)
{
    switch (n.kind) {
    case NodeKind::Literal: return n.literal;
    case NodeKind::FieldRef: return row[n.field];
    case NodeKind::Func: {
        Value t;
        const Value& a = evalValue(*n.kids[0], row, t);
        // A null argument gives null, so UPPER(NULL) stays null instead of becoming empty text.
        if (a.isNull()) {
            tmp = Value();
            return tmp;
        }
        QString buf;
        QString s = textRef(a, buf);
        switch (FuncId(n.op)) {
        case FuncId::Upper: s = s.toUpper(); break;
        case FuncId::Lower: s = s.toLower(); break;
        case FuncId::Trim: s = s.trimmed(); break;
        case FuncId::TrimLeft: {
            int i = 0;
            while (i < s.size() && s[i].isSpace()) ++i;
            s = s.mid(i);
            break;
        }
        case FuncId::TrimRight: {
            int i = int(s.size());
            while (i > 0 && s[i - 1].isSpace()) --i;
            s.truncate(i);
            break;
        }
        }
        tmp = Value(std::move(s));
        return tmp;
    }
    case NodeKind::Arith: {
        Value t1, t2;
        const Value& a = evalValue(*n.kids[0], row, t1);
        const Value& b = evalValue(*n.kids[1], row, t2);
        if (a.isNull() || b.isNull()) {
            tmp = Value();
            return tmp;
        }
        const ArithOp op = ArithOp(n.op);
        // || always concatenates, and + concatenates when either side is text. Example: 'A' + 1
        // gives "A1".
        if (op == ArithOp::Concat ||
            (op == ArithOp::Add && (a.type() == ValueType::String || b.type() == ValueType::String))) {
            tmp = Value(textOf(a) + textOf(b));
            return tmp;
        }
        try {
            // Two integers add, subtract and multiply in qint64. Division always uses doubles, so
            // 7 / 2 gives 3.5.
            if (a.type() == ValueType::Integer && b.type() == ValueType::Integer && op != ArithOp::Div) {
                const qint64 x = a.toInt64(), y = b.toInt64();
                tmp = Value(op == ArithOp::Add ? x + y : (op == ArithOp::Sub ? x - y : x * y));
                return tmp;
            }
            const double x = a.toDouble(), y = b.toDouble();
            switch (op) {
            case ArithOp::Add: tmp = Value(x + y); break;
            case ArithOp::Sub: tmp = Value(x - y); break;
            case ArithOp::Mul: tmp = Value(x * y); break;
            // Division by zero gives null, which makes a comparison using it false rather than
            // raising an error.
            case ArithOp::Div: tmp = y == 0 ? Value() : Value(x / y); break;
            case ArithOp::Concat: break;
            }
        } catch (const EConvertError&) {
            tmp = Value();
        }
        return tmp;
    }
    case NodeKind::Negate: {
        Value t;
        const Value& a = evalValue(*n.kids[0], row, t);
        if (a.isNull()) {
            tmp = Value();
            return tmp;
        }
        try {
            tmp = a.type() == ValueType::Integer ? Value(-a.toInt64()) : Value(-a.toDouble());
        } catch (const EConvertError&) {
            tmp = Value();
        }
        return tmp;
    }
    // Boolean nodes used as values, for example inside arithmetic, become Boolean Values.
    default: tmp = Value(evalBool(n, row)); return tmp;
    }
}

bool truthy(const Value& v)
{
    switch (v.type()) {
    case ValueType::Null: return false;
    case ValueType::Boolean:
    case ValueType::Integer:
    case ValueType::Float:
    case ValueType::Decimal: return v.toBool();
    case ValueType::String:
        // Text counts as true only when it is "True" or "S", ignoring case; all other text,
        // including "1", is false.
        return v.stringRef().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
               v.stringRef().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
    default: return false;
    }
}

bool evalBool(const FilterNode& n, const Value* row)
{
    switch (n.kind) {
    case NodeKind::Or:
        // OR and AND stop at the first child that decides the result.
        for (const auto& k : n.kids)
            if (evalBool(*k, row)) return true;
        return false;
    case NodeKind::And:
        for (const auto& k : n.kids)
            if (!evalBool(*k, row)) return false;
        return true;
    case NodeKind::Not: return !evalBool(*n.kids[0], row);
    case NodeKind::Compare: {
        Value t1, t2;
        const Value& a = evalValue(*n.kids[0], row, t1);
        // A null on either side makes every operator false, including <>. Example: for a null x, x
        // = 1 and x <> 1 are both false, while NOT (x = 1) is true.
        if (a.isNull()) return false;
        const Value& b = evalValue(*n.kids[1], row, t2);
        if (b.isNull()) return false;
        const CmpOp op = CmpOp(n.op);
        if (n.partial && (op == CmpOp::Eq || op == CmpOp::Ne)) {
            // A prefix test on the texts: with 'Mar*' bound to 'Mar', 'Maria' = 'Mar*' is true and
            // 'Maria' <> 'Mar*' is false.
            const bool m = textOf(a).startsWith(textOf(b), n.ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
            return op == CmpOp::Eq ? m : !m;
        }
        const int c = compareValues(a, b, n.ci);
        switch (op) {
        case CmpOp::Eq: return c == 0;
        case CmpOp::Ne: return c != 0;
        case CmpOp::Lt: return c < 0;
        case CmpOp::Le: return c <= 0;
        case CmpOp::Gt: return c > 0;
        case CmpOp::Ge: return c >= 0;
        }
        return false;
    }
    case NodeKind::Like: {
        Value t1;
        // UPPER(x) / LOWER(x) LIKE ...: x's text is folded without a new string per row.
        const FilterNode& lhs = *n.kids[0];
        // For UPPER(x) or LOWER(x) on the left, x is evaluated directly and folded into the node's
        // reused buffer, so the Func node itself is never evaluated.
        const bool fold = lhs.kind == NodeKind::Func &&
                          (FuncId(lhs.op) == FuncId::Upper || FuncId(lhs.op) == FuncId::Lower);
        const Value& a = evalValue(fold ? *lhs.kids[0] : lhs, row, t1);
        if (a.isNull()) return false;
        bool m = false;
        QString buf;
        const QString& text =
            fold ? caseInto(textRef(a, buf), FuncId(lhs.op) == FuncId::Upper, lhs.folded) : textRef(a, buf);
        if (n.likeConst) {
            m = likeMatch(text, n.likeKind, n.likeText, n.ci);
        } else {
            Value t2;
            const Value& p = evalValue(*n.kids[1], row, t2);
            // A null pattern matches nothing, even under NOT LIKE.
            if (p.isNull()) return false;
            LikeKind kind;
            QString compiled, pattern;
            // A pattern ending in the escape character matches nothing.
            if (!compileLike(n.ci ? textOf(p).toUpper() : textOf(p), n.likeEscape, compiled)) return n.negate;
            classifyLike(compiled, kind, pattern);
            m = likeMatch(text, kind, pattern, n.ci);
        }
        // XOR with negate turns LIKE into NOT LIKE.
        return m != n.negate;
    }
    case NodeKind::IsNull: {
        Value t;
        return evalValue(*n.kids[0], row, t).isNull() != n.negate;
    }
    case NodeKind::In: {
        Value t1;
        const Value& a = evalValue(*n.kids[0], row, t1);
        // A null tested value is false for both IN and NOT IN; null list items never match.
        if (a.isNull()) return false;
        bool found = false;
        for (std::size_t i = 1; i < n.kids.size() && !found; ++i) {
            Value t2;
            const Value& b = evalValue(*n.kids[i], row, t2);
            found = !b.isNull() && compareValues(a, b, n.ci) == 0;
        }
        return found != n.negate;
    }
    // Literals, field references and arithmetic used as conditions are judged by truthy.
    default: {
        Value t;
        return truthy(evalValue(n, row, t));
    }
    }
}

// --- parsing -------------------------------------------------------------------------------------
enum class Tok { End, Ident, QuotedIdent, String, Number, LParen, RParen, Comma, Op };

// end is filled only for numbers and commas. parsePrimary uses it to see that "10,5" was written
// with no blanks.
struct Token {
    Tok type = Tok::End;
    QString text;
    Value value;
    int pos = 0; // 1-based
    int end = 0; // 1-based position just after the token (numbers and commas)
};

// Position and text go into the message so the user can locate the error; the error always throws.
[[noreturn]] void syntaxError(const QString& text, int pos, const QString& what)
{
    throw EDatabaseError(
        QStringLiteral("Expressão de filtro inválida: %1 (posição %2): %3").arg(what).arg(pos).arg(text));
}

// Positions are 1-based. Strings use '' for a quote, so 'O''Brien' gives O'Brien. Field names may
// be quoted with [..] or "..", which have no escape and are trimmed. An End token closes the list
// at position n + 1.
std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i + 1;
        if (c == '\'') {
            QString v;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == '\'') {
                    if (i + 1 < n && s[i + 1] == '\'') {
                        v += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                v += s[i++];
            }
            if (!closed) syntaxError(s, t.pos, QStringLiteral("texto sem aspas de fechamento"));
            t.type = Tok::String;
            t.value = Value(v);
            t.text = v;
        } else if (c == '[' || c == '"') {
            const QChar close = c == '[' ? QChar(']') : QChar('"');
            const int end = int(s.indexOf(close, i + 1));
            if (end < 0) syntaxError(s, t.pos, QStringLiteral("nome de campo sem delimitador de fechamento"));
            t.type = Tok::QuotedIdent;
            t.text = s.mid(i + 1, end - i - 1).trimmed();
            if (t.text.isEmpty()) syntaxError(s, t.pos, QStringLiteral("nome de campo vazio"));
            i = end + 1;
        } else if (c.isDigit() || (c == '.' && i + 1 < n && s[i + 1].isDigit())) {
            const int start = i;
            while (i < n && s[i].isDigit()) ++i;
            bool isFloat = false;
            // A fraction needs a digit after the '.', so "5." ends the number at 5 and leaves the
            // '.' to the operator scan, which refuses it.
            if (i + 1 < n && s[i] == '.' && s[i + 1].isDigit()) {
                isFloat = true;
                ++i;
                while (i < n && s[i].isDigit()) ++i;
            } else if (i < n && s[i] == '.' && start == i) {
                ++i;
            }
            if (i < n && (s[i] == 'e' || s[i] == 'E')) {
                int j = i + 1;
                if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
                if (j < n && s[j].isDigit()) {
                    isFloat = true;
                    i = j;
                    while (i < n && s[i].isDigit()) ++i;
                }
            }
            // A letter right after a number, as in "12abc", is an error rather than a number
            // followed by a name.
            if (i < n && (s[i].isLetter() || s[i] == '_'))
                syntaxError(s, i + 1, QStringLiteral("número inválido"));
            QString num = s.mid(start, i - start);
            num.replace(',', '.');
            bool ok = false;
            // Integers are kept exact; a literal too large for qint64 fails toLongLong and is read
            // again as a double.
            if (!isFloat) {
                const qint64 v = num.toLongLong(&ok);
                if (ok) t.value = Value(v);
            }
            if (!ok) {
                const double d = QLocale::c().toDouble(num, &ok);
                if (!ok) syntaxError(s, t.pos, QStringLiteral("número inválido"));
                t.value = Value(d);
            }
            t.type = Tok::Number;
            t.text = s.mid(start, i - start);
            t.end = i + 1;
        } else if (c.isLetter() || c == '_') {
            const int start = i;
            while (i < n && (s[i].isLetterOrNumber() || s[i] == '_' || s[i] == '$')) ++i;
            t.type = Tok::Ident;
            t.text = s.mid(start, i - start);
        } else if (c == '(') {
            t.type = Tok::LParen;
            ++i;
        } else if (c == ')') {
            t.type = Tok::RParen;
            ++i;
        } else if (c == ',') {
            t.type = Tok::Comma;
            ++i;
            t.end = i + 1;
        } else {
            // Two-character operators come first, so "<=" is not read as "<" followed by "=".
            static const char* const ops[] = {"<>", "<=", ">=", "!=", "||", "=",
                                              "<",  ">",  "+",  "-",  "*",  "/"};
            bool found = false;
            for (const char* op : ops) {
                const QLatin1String l(op);
                if (QStringView(s).mid(i).startsWith(l)) {
                    t.type = Tok::Op;
                    t.text = QString(l);
                    i += int(l.size());
                    found = true;
                    break;
                }
            }
            if (!found) syntaxError(s, t.pos, QStringLiteral("caractere inesperado '%1'").arg(c));
        }
        out.push_back(std::move(t));
    }
    Token end;
    end.type = Tok::End;
    end.pos = n + 1;
    out.push_back(end);
    return out;
}

bool isKeyword(const Token& t, const char* kw)
{
    // Only bare names can be keywords; [AND] is a field named AND.
    return t.type == Tok::Ident && t.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
}

bool isReserved(const Token& t)
{
    // NULL, TRUE and FALSE are absent on purpose, since parsePrimary reads them as literals before
    // this check.
    for (const char* kw : {"AND", "OR", "NOT", "LIKE", "IS", "IN", "ESCAPE"})
        if (isKeyword(t, kw)) return true;
    return false;
}

bool functionId(const QString& name, FuncId& id)
{
    struct F {
        const char* n;
        FuncId id;
    };
    static const F fs[] = {{"UPPER", FuncId::Upper},
                           {"LOWER", FuncId::Lower},
                           {"TRIM", FuncId::Trim},
                           {"TRIMLEFT", FuncId::TrimLeft},
                           {"TRIMRIGHT", FuncId::TrimRight}};
    for (const F& f : fs)
        if (name.compare(QLatin1String(f.n), Qt::CaseInsensitive) == 0) {
            id = f.id;
            return true;
        }
    return false;
}

// Precedence from loosest to tightest: OR, AND, NOT, then one comparison, LIKE, IN or IS, then + -
// ||, then * /, then unary sign, then primaries.
class Parser {
public:
    Parser(const QString& text, std::vector<Token> toks) : m_text(text), m_toks(std::move(toks)) {}

    // Text left after a full expression is an error. A stray ')' gets its own message.
    std::unique_ptr<FilterNode> parseAll()
    {
        auto n = parseOr();
        if (peek().type != Tok::End) {
            if (peek().type == Tok::RParen) error(QStringLiteral("parêntese de fechamento sem abertura"));
            error(QStringLiteral("símbolo inesperado '%1'").arg(tokenText(peek())));
        }
        return n;
    }

private:
    const Token& peek(int ahead = 0) const
    {
        // Reads past the end return the End token, so lookahead never leaves the vector.
        return m_toks[std::min<std::size_t>(m_i + ahead, m_toks.size() - 1)];
    }
    // m_i may grow past the end, but the clamp keeps returning End.
    const Token& take() { return m_toks[std::min<std::size_t>(m_i++, m_toks.size() - 1)]; }
    [[noreturn]] void error(const QString& what) const { syntaxError(m_text, peek().pos, what); }

    static QString tokenText(const Token& t)
    {
        switch (t.type) {
        case Tok::String: return '\'' + t.text + '\'';
        case Tok::LParen: return QStringLiteral("(");
        case Tok::RParen: return QStringLiteral(")");
        case Tok::Comma: return QStringLiteral(",");
        default: return t.text;
        }
    }

    static std::unique_ptr<FilterNode> make(NodeKind k, int pos)
    {
        auto n = std::make_unique<FilterNode>();
        n->kind = k;
        n->pos = pos;
        return n;
    }

    std::unique_ptr<FilterNode> parseOr()
    {
        auto l = parseAnd();
        if (!isKeyword(peek(), "OR")) return l;
        // Chained ORs build one node with many children rather than a binary chain; the node takes
        // its first operand's position.
        auto n = make(NodeKind::Or, l->pos);
        n->kids.push_back(std::move(l));
        while (isKeyword(peek(), "OR")) {
            take();
            n->kids.push_back(parseAnd());
        }
        return n;
    }

    std::unique_ptr<FilterNode> parseAnd()
    {
        auto l = parseNot();
        if (!isKeyword(peek(), "AND")) return l;
        auto n = make(NodeKind::And, l->pos);
        n->kids.push_back(std::move(l));
        while (isKeyword(peek(), "AND")) {
            take();
            n->kids.push_back(parseNot());
        }
        return n;
    }

    std::unique_ptr<FilterNode> parseNot()
    {
        if (isKeyword(peek(), "NOT")) {
            const int pos = take().pos;
            auto n = make(NodeKind::Not, pos);
            // Recursive, so NOT NOT a parses. NOT binds looser than comparisons: NOT a = 1 means
            // NOT (a = 1).
            n->kids.push_back(parseNot());
            return n;
        }
        return parseComparison();
    }

    // Comparisons do not chain. In "a = b = c" the second "=" is left over, and parseAll reports
    // it as an unexpected symbol.
    std::unique_ptr<FilterNode> parseComparison()
    {
        auto l = parseAdditive();
        const Token& t = peek();
        if (t.type == Tok::Op) {
            CmpOp op;
            if (t.text == "=") op = CmpOp::Eq;
            else if (t.text == "<>" || t.text == "!=") op = CmpOp::Ne;
            else if (t.text == "<") op = CmpOp::Lt;
            else if (t.text == "<=") op = CmpOp::Le;
            else if (t.text == ">") op = CmpOp::Gt;
            else if (t.text == ">=") op = CmpOp::Ge;
            else return l;
            const int pos = take().pos;
            auto n = make(NodeKind::Compare, pos);
            n->op = int(op);
            n->kids.push_back(std::move(l));
            n->kids.push_back(parseAdditive());
            return n;
        }
        bool negate = false;
        // NOT is taken here only before LIKE or IN; otherwise it is left for the caller.
        if (isKeyword(t, "NOT") && (isKeyword(peek(1), "LIKE") || isKeyword(peek(1), "IN"))) {
            take();
            negate = true;
        }
        if (isKeyword(peek(), "LIKE")) {
            const int pos = take().pos;
            auto n = make(NodeKind::Like, pos);
            n->negate = negate;
            n->kids.push_back(std::move(l));
            n->kids.push_back(parseAdditive());
            if (isKeyword(peek(), "ESCAPE")) {
                take();
                const Token e = peek();
                // ESCAPE takes exactly one character in quotes; '' or 'ab' is an error.
                if (e.type != Tok::String || e.text.size() != 1)
                    error(QStringLiteral("esperado um caractere entre aspas depois de ESCAPE"));
                take();
                n->likeEscape = e.text.at(0);
            }
            return n;
        }
        if (isKeyword(peek(), "IN")) {
            const int pos = take().pos;
            if (peek().type != Tok::LParen) error(QStringLiteral("esperado '(' depois de IN"));
            take();
            auto n = make(NodeKind::In, pos);
            n->negate = negate;
            n->kids.push_back(std::move(l));
            if (peek().type == Tok::RParen) error(QStringLiteral("lista vazia em IN"));
            // Inside an IN list, commas separate items, so parsePrimary must not join "1,5" into
            // 1.5 there.
            ++m_listDepth;
            for (;;) {
                n->kids.push_back(parseAdditive());
                if (peek().type == Tok::Comma) {
                    take();
                    continue;
                }
                if (peek().type == Tok::RParen) {
                    take();
                    break;
                }
                error(QStringLiteral("esperado ',' ou ')' na lista de IN"));
            }
            --m_listDepth;
            return n;
        }
        if (isKeyword(peek(), "IS")) {
            const int pos = take().pos;
            auto n = make(NodeKind::IsNull, pos);
            if (isKeyword(peek(), "NOT")) {
                take();
                n->negate = true;
            }
            if (!isKeyword(peek(), "NULL")) error(QStringLiteral("esperado NULL depois de IS"));
            take();
            n->kids.push_back(std::move(l));
            return n;
        }
        return l;
    }

    std::unique_ptr<FilterNode> parseAdditive()
    {
        auto l = parseMultiplicative();
        // Left-associative: a - b - c parses as (a - b) - c.
        while (peek().type == Tok::Op && (peek().text == "+" || peek().text == "-" || peek().text == "||")) {
            const Token& t = take();
            auto n = make(NodeKind::Arith, t.pos);
            n->op = int(t.text == "-" ? ArithOp::Sub : (t.text == "||" ? ArithOp::Concat : ArithOp::Add));
            n->kids.push_back(std::move(l));
            n->kids.push_back(parseMultiplicative());
            l = std::move(n);
        }
        return l;
    }

    std::unique_ptr<FilterNode> parseMultiplicative()
    {
        auto l = parseUnary();
        while (peek().type == Tok::Op && (peek().text == "*" || peek().text == "/")) {
            const Token& t = take();
            auto n = make(NodeKind::Arith, t.pos);
            n->op = int(t.text == "*" ? ArithOp::Mul : ArithOp::Div);
            n->kids.push_back(std::move(l));
            n->kids.push_back(parseUnary());
            l = std::move(n);
        }
        return l;
    }

    std::unique_ptr<FilterNode> parseUnary()
    {
        if (peek().type == Tok::Op && (peek().text == "-" || peek().text == "+")) {
            const Token& t = take();
            auto operand = parseUnary();
            // A unary plus adds no node; -x becomes a Negate node, and "--x" nests two of them.
            if (t.text == "+") return operand;
            auto n = make(NodeKind::Negate, t.pos);
            n->kids.push_back(std::move(operand));
            return n;
        }
        return parsePrimary();
    }

    std::unique_ptr<FilterNode> parsePrimary()
    {
        const Token& t = peek();
        switch (t.type) {
        // error never returns, so this case does not fall through.
        case Tok::End: error(QStringLiteral("fim inesperado da expressão"));
        case Tok::Number: {
            auto n = make(NodeKind::Literal, t.pos);
            n->literal = t.value;
            // "10,5" written with the pt-BR decimal comma (no blanks, outside IN lists).
            const Token& comma = peek(1);
            const Token& frac = peek(2);
            // Joins Number, Comma, Number when they touch. Example: "10,5" has t.end 3, comma.pos
            // 3, comma.end 4 and frac.pos 4, giving 10.5. "10, 5" stays two tokens. The fraction's
            // text is used, not its value, so "10,05" gives 10.05.
            if (m_listDepth == 0 && t.value.type() == ValueType::Integer && comma.type == Tok::Comma &&
                comma.pos == t.end && frac.type == Tok::Number && frac.pos == comma.end &&
                frac.value.type() == ValueType::Integer && !frac.text.startsWith('+')) {
                bool ok = false;
                const double d = QLocale::c().toDouble(t.text + '.' + frac.text, &ok);
                if (ok) {
                    n->literal = Value(d);
                    take();
                    // These two takes skip the comma and the fraction; the take after the if
                    // consumes the integer token itself.
                    take();
                }
            }
            take();
            return n;
        }
        case Tok::String: {
            auto n = make(NodeKind::Literal, t.pos);
            n->literal = t.value;
            take();
            return n;
        }
        case Tok::LParen: {
            const int pos = take().pos;
            auto inner = parseOr();
            if (peek().type != Tok::RParen) {
                if (peek().type == Tok::End)
                    syntaxError(m_text, pos, QStringLiteral("parêntese não fechado"));
                error(QStringLiteral("esperado ')' e encontrado '%1'").arg(tokenText(peek())));
            }
            take();
            return inner;
        }
        case Tok::QuotedIdent: {
            auto n = make(NodeKind::FieldRef, t.pos);
            n->name = t.text;
            take();
            return n;
        }
        case Tok::Ident: {
            if (isKeyword(t, "NULL")) {
                // The default Value is null, so NULL becomes a null literal.
                auto n = make(NodeKind::Literal, t.pos);
                take();
                return n;
            }
            if (isKeyword(t, "TRUE") || isKeyword(t, "FALSE")) {
                auto n = make(NodeKind::Literal, t.pos);
                n->literal = Value(isKeyword(t, "TRUE"));
                take();
                return n;
            }
            if (isReserved(t)) error(QStringLiteral("esperado um valor e encontrado '%1'").arg(t.text));
            // A name followed by '(' is a function call. Its single argument is a full expression,
            // and a second argument fails at the missing ')'.
            if (peek(1).type == Tok::LParen) {
                FuncId id;
                if (!functionId(t.text, id)) error(QStringLiteral("função desconhecida '%1'").arg(t.text));
                auto n = make(NodeKind::Func, t.pos);
                n->op = int(id);
                n->name = t.text;
                take();
                take();
                n->kids.push_back(parseOr());
                if (peek().type != Tok::RParen)
                    error(QStringLiteral("esperado ')' depois do argumento de %1").arg(n->name.toUpper()));
                take();
                return n;
            }
            auto n = make(NodeKind::FieldRef, t.pos);
            n->name = t.text;
            take();
            return n;
        }
        default: error(QStringLiteral("esperado um valor e encontrado '%1'").arg(tokenText(t)));
        }
    }

    QString m_text;
    std::vector<Token> m_toks;
    std::size_t m_i = 0;
    int m_listDepth = 0;
};

// --- binding -------------------------------------------------------------------------------------
struct BindContext {
    const FilterExpression::FieldResolver& resolve;
    bool ci;
    bool partial;
    const QString& text;
    std::vector<const Field*> fields; // by node field index
};

bool hasFieldRef(const FilterNode& n)
{
    if (n.kind == NodeKind::FieldRef) return true;
    for (const auto& k : n.kids)
        if (hasFieldRef(*k)) return true;
    return false;
}

// Field type of an expression when it is a plain field reference.
const Field* plainField(const FilterNode& n, const BindContext& ctx)
{
    // It relies on the child being already bound: bindNode binds the children first, so n.field is
    // set.
    return n.kind == NodeKind::FieldRef ? ctx.fields[std::size_t(n.field)] : nullptr;
}

// Makes a string literal compared with a non-text field take that field's type. Example: an
// integer field = '12' gets Integer 12, so the row need not be parsed again. A failed conversion
// becomes an EDatabaseError with the literal, field and position.
void convertLiteralFor(FilterNode& lit, const Field* f, const BindContext& ctx)
{
    if (!f || lit.kind != NodeKind::Literal || lit.literal.type() != ValueType::String) return;
    const FieldType t = f->dataType();
    if (isStringType(t) || isMemoType(t) || t == FieldType::ftUnknown) return;
    try {
        lit.literal = f->convert(lit.literal);
    } catch (const Exception&) {
        throw EDatabaseError(
            QStringLiteral(
                "Expressão de filtro inválida: o valor '%1' não é válido para o campo '%2' (posição %3): %4")
                .arg(lit.literal.stringRef(), f->fieldName())
                .arg(lit.pos)
                .arg(ctx.text));
    }
}

// Works bottom-up: the node is copied, its children are bound first, then the work for its kind is
// done, and finally a subtree that refers to no field is folded into a literal.
std::unique_ptr<FilterNode> bindNode(const FilterNode& src, BindContext& ctx)
{
    auto n = src.cloneShallow();
    n->ci = ctx.ci;
    for (const auto& k : src.kids) n->kids.push_back(bindNode(*k, ctx));
    if (n->kind == NodeKind::FieldRef) {
        const Field* f = ctx.resolve(n->name);
        // A name that the resolver does not know throws at bind time, not while rows are read.
        if (!f)
            throw EDatabaseError(
                QStringLiteral("Expressão de filtro inválida: campo '%1' não encontrado (posição %2): %3")
                    .arg(n->name)
                    .arg(n->pos)
                    .arg(ctx.text));
        n->field = f->index();
        // Kept by row index for literal conversions.
        if (int(ctx.fields.size()) <= n->field) ctx.fields.resize(std::size_t(n->field) + 1, nullptr);
        ctx.fields[std::size_t(n->field)] = f;
        return n;
    }
    if (n->kind == NodeKind::Compare || n->kind == NodeKind::In) {
        const Field* lf = plainField(*n->kids[0], ctx);
        if (n->kind == NodeKind::Compare) {
            const Field* rf = plainField(*n->kids[1], ctx);
            // Works in both directions: a literal on either side takes the type of a field on the
            // other side.
            convertLiteralFor(*n->kids[1], lf, ctx);
            convertLiteralFor(*n->kids[0], rf, ctx);
            // 'abc*' compares by prefix unless partial comparison is switched off.
            const CmpOp op = CmpOp(n->op);
            FilterNode& r = *n->kids[1];
            // Only a right-hand string literal can be partial. After the conversion above, a
            // literal facing a non-text field is no longer a String, so in practice the '*' suffix
            // applies to text fields and to expressions without a plain field.
            if (ctx.partial && (op == CmpOp::Eq || op == CmpOp::Ne) && r.kind == NodeKind::Literal &&
                r.literal.type() == ValueType::String && r.literal.stringRef().endsWith('*')) {
                QString p = r.literal.stringRef();
                p.chop(1);
                r.literal = Value(p);
                n->partial = true;
            }
        } else {
            for (std::size_t i = 1; i < n->kids.size(); ++i) convertLiteralFor(*n->kids[i], lf, ctx);
        }
    }
    if (n->kind == NodeKind::Like && !hasFieldRef(*n->kids[1])) {
        Value t;
        // Safe to evaluate with a null row, since the pattern contains no field reference.
        const Value& p = evalValue(*n->kids[1], nullptr, t);
        n->likeConst = true;
        if (p.isNull()) {
            // LIKE NULL matches nothing.
            auto never = std::make_unique<FilterNode>();
            never->kind = NodeKind::Literal;
            never->literal = Value(false);
            return never;
        }
        const QString pattern = ctx.ci ? textOf(p).toUpper() : textOf(p);
        QString compiled;
        if (!compileLike(pattern, n->likeEscape, compiled)) {
            // A pattern ending in the escape character matches nothing.
            auto never = std::make_unique<FilterNode>();
            never->kind = NodeKind::Literal;
            // Matches evalBool's rule for a pattern compiled per row: false for LIKE, true for NOT
            // LIKE.
            never->literal = Value(n->negate);
            return never;
        }
        classifyLike(compiled, n->likeKind, n->likeText);
    }
    // Constant parts are computed once.
    if (n->kind != NodeKind::Literal && !hasFieldRef(*n)) {
        auto lit = std::make_unique<FilterNode>();
        lit->kind = NodeKind::Literal;
        lit->pos = n->pos;
        Value t;
        lit->literal = evalValue(*n, nullptr, t);
        return lit;
    }
    return n;
}

} // namespace

// --- public --------------------------------------------------------------------------------------
BoundFilter::BoundFilter(std::unique_ptr<FilterNode> root) : m_root(std::move(root)) {}
BoundFilter::~BoundFilter() = default;

bool BoundFilter::matches(const Value* row) const
{
    // An empty filter has no root and matches every row. row must hold a Value at each field index
    // the expression used.
    return !m_root || evalBool(*m_root, row);
}

FilterExpression::~FilterExpression() = default;

std::shared_ptr<const FilterExpression> FilterExpression::parse(const QString& text)
{
    std::shared_ptr<FilterExpression> e(new FilterExpression);
    e->m_text = text;
    // Blank text gives an expression with no root; syntax errors throw EDatabaseError from
    // tokenize or the parser.
    if (text.trimmed().isEmpty()) return e;
    Parser p(text, tokenize(text));
    e->m_root = p.parseAll();
    return e;
}

std::unique_ptr<BoundFilter> FilterExpression::bind(const FieldResolver& resolve, bool caseInsensitive,
                                                    bool partialCompare) const
{
    // The parsed tree is only read, so one FilterExpression can be bound many times with different
    // resolvers or options.
    if (!m_root) return std::make_unique<BoundFilter>(nullptr);
    BindContext ctx{resolve, caseInsensitive, partialCompare, m_text, {}};
    return std::make_unique<BoundFilter>(bindNode(*m_root, ctx));
}

} // namespace vz::data

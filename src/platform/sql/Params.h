#pragma once
// Statement parameters by name, each with a value or an array of values (array execution).
#include "platform/data/FieldType.h"
#include "platform/data/Value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vz::sql {

class Param {
public:
    explicit Param(QString name) : m_name(std::move(name)) { m_values.resize(1); }

    const QString& name() const { return m_name; }
    data::FieldType dataType() const { return m_dataType; }
    void setDataType(data::FieldType t) { m_dataType = t; }

    // Element 0 (the value of a single execution).
    const Value& value() const { return m_values[0]; }
    void setValue(const Value& v) { m_values[0] = v; }
    void clear() { m_values[0] = Value(); }
    bool isNull() const { return m_values[0].isNull(); }

    void setAsString(const QString& s)
    {
        m_dataType = data::FieldType::ftString;
        setValue(Value(s));
    }
    void setAsInteger(qint64 v)
    {
        m_dataType = data::FieldType::ftInteger;
        setValue(Value(v));
    }
    void setAsFloat(double v)
    {
        m_dataType = data::FieldType::ftFloat;
        setValue(Value(v));
    }
    void setAsCurrency(double v)
    {
        m_dataType = data::FieldType::ftCurrency;
        setValue(Value(v));
    }
    void setAsDate(const QDate& d)
    {
        m_dataType = data::FieldType::ftDate;
        setValue(Value(d));
    }
    void setAsTime(const QTime& t)
    {
        m_dataType = data::FieldType::ftTime;
        setValue(Value(t));
    }
    void setAsDateTime(const QDateTime& dt)
    {
        m_dataType = data::FieldType::ftDateTime;
        setValue(Value(dt));
    }
    void setAsBoolean(bool b)
    {
        m_dataType = data::FieldType::ftBoolean;
        setValue(Value(b));
    }
    void setAsBlob(const QByteArray& b)
    {
        m_dataType = data::FieldType::ftBlob;
        setValue(Value::bytes(b));
    }
    void setAsMemo(const QString& s)
    {
        m_dataType = data::FieldType::ftMemo;
        setValue(Value(s));
    }
    QString asString() const { return value().toString(); }
    qint64 asInteger() const { return value().toInt64(); }
    double asFloat() const { return value().toDouble(); }
    QDateTime asDateTime() const { return value().toDateTime(); }

    // Array values (index 0 .. arraySize-1).
    int arraySize() const { return int(m_values.size()); }
    void setArraySize(int n) { m_values.resize(n < 1 ? 1 : std::size_t(n)); }
    const Value& valueAt(int i) const { return m_values.at(std::size_t(i)); }
    void setValueAt(int i, const Value& v) { m_values.at(std::size_t(i)) = v; }
    void setValueAt(int i, Value&& v) { m_values.at(std::size_t(i)) = std::move(v); }

private:
    QString m_name;
    data::FieldType m_dataType = data::FieldType::ftUnknown;
    std::vector<Value> m_values;
};

// Parameters at addresses that stay while they are in the list; nothing is allocated while it is
// empty (most queries' macros, a query before its text).
class ParamList {
    using Items = std::vector<std::unique_ptr<Param>>;

public:
    class iterator {
    public:
        explicit iterator(Items::const_iterator it) : m_it(it) {}
        Param& operator*() const { return **m_it; }
        Param* operator->() const { return m_it->get(); }
        iterator& operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator!=(const iterator& o) const { return m_it != o.m_it; }
        bool operator==(const iterator& o) const { return m_it == o.m_it; }

    private:
        Items::const_iterator m_it;
    };

    ParamList() = default;
    ParamList(const ParamList& o) { copyFrom(o); }
    ParamList& operator=(const ParamList& o)
    {
        if (this != &o) {
            m_items.clear();
            copyFrom(o);
        }
        return *this;
    }
    ParamList(ParamList&&) noexcept = default;
    ParamList& operator=(ParamList&&) noexcept = default;

    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    Param& operator[](std::size_t i) const { return *m_items[i]; }
    Param& at(std::size_t i) const { return *m_items.at(i); }
    Param& back() const { return *m_items.back(); }
    iterator begin() const { return iterator(m_items.cbegin()); }
    iterator end() const { return iterator(m_items.cend()); }
    template <class... Args>
    Param& emplace_back(Args&&... args)
    {
        m_items.push_back(std::make_unique<Param>(std::forward<Args>(args)...));
        return *m_items.back();
    }
    void push_back(const Param& p) { emplace_back(p); }
    void reserve(std::size_t n) { m_items.reserve(n); }
    void clear() { m_items.clear(); }

private:
    void copyFrom(const ParamList& o)
    {
        m_items.reserve(o.size());
        for (const auto& p : o.m_items) m_items.push_back(std::make_unique<Param>(*p));
    }
    Items m_items;
};

class Params {
public:
    // A value that changes whenever the list changes (a parameter added, the list rebuilt,
    // cleared, copied or assigned), and is never the same for two lists: while it stays, the
    // addresses of its parameters stay valid.
    quint64 generation() const { return m_generation.value; }

    int count() const { return int(m_items.size()); }
    Param& at(int i) { return m_items.at(std::size_t(i)); }
    const Param& at(int i) const { return m_items.at(std::size_t(i)); }
    Param* find(const QString& name); // ignoring case
    const Param* find(const QString& name) const;
    Param& byName(const QString& name); // raises EDatabaseError when absent
    QStringList names() const;

    // Array size of every parameter (0 or 1: single execution).
    int arraySize() const { return m_arraySize; }
    void setArraySize(int n);

    // Replaces the list by `names`, keeping the values of parameters whose name stays.
    void rebuild(const QStringList& names);
    void clear()
    {
        m_items.clear();
        m_arraySize = 0;
        m_indexed = false;
        m_generation.renew();
    }
    Param& add(const QString& name);

private:
    void buildIndex();

    // Takes a new value when constructed, copied or assigned.
    struct Generation {
        quint64 value = next();
        Generation() = default;
        Generation(const Generation&) : value(next()) {}
        Generation& operator=(const Generation&)
        {
            value = next();
            return *this;
        }
        void renew() { value = next(); }
        static quint64 next();
    };

    ParamList m_items;
    int m_arraySize = 0;
    // A long list (a multi-row INSERT binds hundreds) is searched through positions by upper-case
    // name, built at the first search after a change; only while every name is plain ASCII, where
    // upper case and the case-insensitive comparison agree.
    QHash<QString, int> m_positions;
    bool m_indexed = false;
    bool m_ascii = false;
    Generation m_generation;
};

} // namespace vz::sql

#pragma once
// A column of a DataSet, reading and writing the dataset's current record.
#include "FieldType.h"
#include "Value.h"

#include <QString>
#include <functional>

namespace vz::data {

class DataSet;

// Definition of a column (from a query's metadata or declared for an in-memory table).
struct FieldDef {
    QString name;
    FieldType dataType = FieldType::ftString;
    int size = 0;      // strings: characters; BCD: scale (platform convention)
    int precision = 0; // BCD/float precision
    int scale = 0;     // decimal places
    bool required = false;
    bool readOnly = false;
    QString origin; // source column name
    // Presentation, for tables declared in code (fields created from defs take them).
    QString displayLabel;
    QString displayFormat;
    QString editFormat;
    bool visible = true;
    bool masked = false;                // a password: see Field::masked()
    FieldKind kind = FieldKind::fkData; // fkCalculated: filled by the dataset's onCalcFields
};

class Field {
public:
    using NotifyEvent = std::function<void(Field&)>;
    using ValidateEvent = std::function<void(Field&)>; // throw (EDatabaseError/Exception/EAbort) to refuse
    using GetTextEvent = std::function<void(Field&, QString& text, bool displayText)>;
    using SetTextEvent = std::function<void(Field&, const QString& text)>;

    explicit Field(const FieldDef& def);
    virtual ~Field();
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    // --- definition ------------------------------------------------------------------------
    const QString& fieldName() const { return m_name; }
    FieldType dataType() const { return m_dataType; }
    int size() const { return m_size; }
    virtual void setSize(int size); // may refuse (EDatabaseError "Invalid field size")
    int precision() const { return m_precision; }
    void setPrecision(int p) { m_precision = p; }
    int scale() const { return m_scale; }
    void setScale(int s) { m_scale = s; }
    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString& s) { m_displayLabel = s; }
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& s) { m_displayFormat = s; }
    const QString& editFormat() const { return m_editFormat; }
    void setEditFormat(const QString& s) { m_editFormat = s; }
    const QString& editMask() const { return m_editMask; }
    void setEditMask(const QString& s) { m_editMask = s; }
    int displayWidth() const;
    void setDisplayWidth(int w) { m_displayWidth = w; }
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment a)
    {
        m_alignment = a;
        m_alignmentSet = true;
    }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool b) { m_readOnly = b; }
    bool visible() const { return m_visible; }
    void setVisible(bool b) { m_visible = b; }
    bool required() const { return m_required; }
    void setRequired(bool b) { m_required = b; }
    bool currency() const { return m_currency; }
    void setCurrency(bool b) { m_currency = b; }
    // A masked field (a password) never shows its value: its display text is one "*" per
    // character, in the grid, in every export and on paper. The edit text stays the value.
    bool masked() const { return m_masked; }
    void setMasked(bool b) { m_masked = b; }
    static QString maskOf(const QString& s) { return QString(s.size(), QLatin1Char('*')); }
    FieldKind fieldKind() const { return m_kind; }
    void setFieldKind(FieldKind k) { m_kind = k; }
    bool calculated() const
    {
        return m_kind == FieldKind::fkCalculated || m_kind == FieldKind::fkInternalCalc;
    }
    unsigned providerFlags() const { return m_providerFlags; }
    void setProviderFlags(unsigned f) { m_providerFlags = f; }
    const QString& origin() const { return m_origin; }
    void setOrigin(const QString& s) { m_origin = s; }
    FieldDef toDef() const;

    // Position in the dataset's field list (0-based) and the owner.
    int index() const { return m_index; }
    DataSet* dataSet() const { return m_dataSet; }

    // --- value of the current record --------------------------------------------------------
    Value value() const;
    void setValue(const Value& v); // converts to the field's type, fires OnValidate/OnChange
    bool isNull() const { return value().isNull(); }
    void clear() { setValue(Value()); }
    Value oldValue() const; // value before the current edit

    QString asString() const;
    void setAsString(const QString& s);
    qint64 asLargeInt() const { return value().toInt64(); }
    int asInteger() const { return value().toInt(); }
    void setAsInteger(qint64 v) { setValue(Value(v)); }
    double asFloat() const { return value().toDouble(); }
    void setAsFloat(double v) { setValue(Value(v)); }
    double asCurrency() const { return asFloat(); }
    void setAsCurrency(double v) { setAsFloat(v); }
    QDateTime asDateTime() const { return value().toDateTime(); }
    void setAsDateTime(const QDateTime& v) { setValue(Value(v)); }
    QDate asDate() const { return value().toDate(); }
    bool asBoolean() const { return value().toBool(); }
    void setAsBoolean(bool b) { setValue(Value(b)); }
    QByteArray asBytes() const { return value().toBytes(); }

    // Display text (DisplayFormat, OnGetText; masked when the field is) and edit text (EditFormat,
    // OnGetText with false).
    QString displayText() const;
    QString text() const;
    void setText(const QString& s); // OnSetText when assigned, else setAsString

    // Converts a value to the field's type (raises EConvertError like the platform).
    virtual Value convert(const Value& v) const;

    bool isNumeric() const { return isIntegerType(m_dataType) || isFloatType(m_dataType); }

    // --- events ------------------------------------------------------------------------------
    NotifyEvent onChange;
    ValidateEvent onValidate;
    GetTextEvent onGetText;
    SetTextEvent onSetText;

protected:
    // Text of a value without events (formats applied).
    virtual QString formatText(const Value& v, bool displayText) const;
    void setDataType(FieldType t) { m_dataType = t; }

private:
    friend class DataSet;
    QString m_name;
    FieldType m_dataType;
    int m_size = 0;
    int m_precision = 0;
    int m_scale = 0;
    QString m_displayLabel;
    QString m_displayFormat;
    QString m_editFormat;
    QString m_editMask;
    QString m_origin;
    int m_displayWidth = -1;
    Qt::Alignment m_alignment;
    bool m_alignmentSet = false;
    bool m_readOnly = false;
    bool m_visible = true;
    bool m_required = false;
    bool m_currency = false;
    bool m_masked = false;
    FieldKind m_kind = FieldKind::fkData;
    unsigned m_providerFlags = pfInUpdate | pfInWhere;
    int m_index = -1;
    DataSet* m_dataSet = nullptr;
};

} // namespace vz::data

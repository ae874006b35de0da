#pragma once
// Lookup edit: a text edit with a label and a drop-down result grid. Half a second after the
// last key release with the text unchanged, it searches a statement for the rows whose search
// column holds every typed word, shows them in a grid under the edit and lets the user pick one
// with the keyboard or the mouse; the picked row's values stay readable by name.
#include "dbaccess/VZDatabase.h"
#include "dbaccess/VZQuery.h"

#include <QDate>
#include <QFlags>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace vz {

namespace ui {
class DataSetModel;
}

// The edit's label.
class TVZBoundLabel : public QLabel {
    Q_OBJECT
public:
    explicit TVZBoundLabel(QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    // Sets the text and fits the label to it (the edit places it again).
    void SetCaption(const QString& caption);

signals:
    void captionChanged();
};

// One column of the drop-down grid.
struct TVZGridColumn {
    QString FieldName;
    QString Title;  // empty: the field's label
    int Width = -1; // pixels; -1: the grid's default
};

// The drop-down grid: a table over the search query. Up and Down move the query's cursor the
// way a data grid does (Up on the first row sets the beginning-of-data flag).
class TVZDBGridPesquisa : public QTableView {
    Q_OBJECT
public:
    enum TGridOption {
        dgEditing = 0x1,
        dgAlwaysShowEditor = 0x2,
        dgTitles = 0x4,
        dgIndicator = 0x8,
        dgColumnResize = 0x10,
        dgColLines = 0x20,
        dgRowLines = 0x40,
        dgTabs = 0x80,
        dgRowSelect = 0x100,
        dgAlwaysShowSelection = 0x200,
        dgConfirmDelete = 0x400,
        dgCancelOnExit = 0x800,
        dgMultiSelect = 0x1000,
    };
    Q_DECLARE_FLAGS(TGridOptions, TGridOption)

    explicit TVZDBGridPesquisa(QWidget* parent = nullptr);
    ~TVZDBGridPesquisa() override;

    data::DataSet* DataSet() const;
    void SetDataSet(data::DataSet* ds);
    ui::DataSetModel* Model() const { return m_model; }

    QList<TVZGridColumn> Columns() const { return m_columns; }
    void SetColumns(const QList<TVZGridColumn>& columns);
    // Applies the columns to the query's fields (after each open).
    void ApplyColumns();

    TGridOptions Options() const { return m_options; }
    void SetOptions(TGridOptions options);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    ui::DataSetModel* m_model = nullptr;
    QList<TVZGridColumn> m_columns;
    TGridOptions m_options;
};

// A named value of the picked row.
class TVZEditGridPesquisaField {
public:
    TVZEditGridPesquisaField(const QString& campo = {}, const QString& valor = {})
        : Campo(campo), Valor(valor)
    {}

    QString Campo;
    QString Valor;

    QString AsString() const { return Valor; }
    void SetAsString(const QString& v) { Valor = v; }
    // 0 when the text is no integer.
    int AsInteger() const;
    void SetAsInteger(int v);
    // Decimal comma; 0 when the text is no number.
    double AsFloat() const;
    void SetAsFloat(double v);
    // dd/mm/yyyy; raises EConvertError when the text is no date.
    QDate AsDate() const;
    void SetAsDate(const QDate& d);
};

class TVZCustomEditGridPesquisa : public QLineEdit {
    Q_OBJECT
public:
    // The most characters the edit takes.
    static constexpr int kMaxTexto = 1000;
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    enum class TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };
    using TGridOptions = TVZDBGridPesquisa::TGridOptions;

    // Search delay after the last key release.
    static constexpr int SearchDelayMs = 500;

    explicit TVZCustomEditGridPesquisa(QWidget* parent = nullptr);
    ~TVZCustomEditGridPesquisa() override;

    // ---- settings ----
    TVZDatabase* Database() const { return FDatabase; }
    void SetDatabase(TVZDatabase* db) { FDatabase = db; }
    TVZBoundLabel* EditLabel() const { return FEditLabel; }
    QList<TVZGridColumn> GridColumns() const;
    void SetGridColumns(const QList<TVZGridColumn>& columns);
    int GridHeight() const { return FGridHeight; }
    void SetGridHeight(int h) { FGridHeight = h; }
    // 0: as wide as the edit.
    int GridWidth() const { return FGridWidth; }
    void SetGridWidth(int w) { FGridWidth = w; }
    TGridOptions GridOptions() const;
    void SetGridOptions(TGridOptions options);
    TLabelPosition LabelPosition() const { return FLabelPosition; }
    void SetLabelPosition(TLabelPosition p);
    int LabelSpacing() const { return FLabelSpacing; }
    void SetLabelSpacing(int s);
    // The statement without search conditions and ordering, one line per entry.
    QStringList SQLConsulta() const { return FSQLConsulta; }
    void SetSQLConsulta(const QStringList& lines) { FSQLConsulta = lines; }
    // Column whose value goes into the edit on a pick; also the ordering column.
    QString SQLCampoRetorno() const { return FSQLCampoRetorno; }
    void SetSQLCampoRetorno(const QString& s) { FSQLCampoRetorno = s; }
    // Column (or expression) searched for the typed words.
    QString SQLCampoPesquisa() const { return FSQLCampoPesquisa; }
    void SetSQLCampoPesquisa(const QString& s) { FSQLCampoPesquisa = s; }

    // ---- events (Sender = the edit) ----
    TNotifyEvent AfterPesquisa;
    TNotifyEvent BeforePesquisa;  // the query holds the statement, conditions not yet added
    TNotifyEvent FechaPesquisa;   // each time the drop-down closes
    TNotifyEvent BeforeEnterGrid; // Down moves the user into the grid
    TNotifyEvent OnExit;          // the edit's own exit (not raised while the user is in the grid)

    // ---- operations ----
    // The entry named `sCampo` (ignoring case); a new empty one when there is none.
    TVZEditGridPesquisaField* FieldByName(const QString& sCampo);
    // True when no entry has a value that is not blank.
    bool IsEmpty() const;
    // Empties the text and every entry's value and closes the query.
    void Clear();
    TVZDBGridPesquisa* GridConsulta() const { return FGridConsulta; }
    TVZQuery* Query() const { return FQuery.get(); }
    // Numeric field `sField` of the query gets the display and edit formats.
    void SetFieldFormat(const QString& sField, const QString& sDisplayFormat, const QString& sEditFormat);
    const std::vector<std::unique_ptr<TVZEditGridPesquisaField>>& Fields() const { return FArFields; }

    // Opens the drop-down and searches now (only when the edit's form is the active one).
    void OpenDropDown();
    // Copies the current row's values (text not blank), hides the grid, raises FechaPesquisa.
    void CloseDropDown();
    bool DropDownVisible() const;
    // A search is waiting for its delay.
    bool SearchPending() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SetupInternalLabel();
    void SetupInternalGrid();
    void PlaceLabel();
    void PlaceGrid();
    QPoint FormOffset() const;
    QWidget* CurrentForm() const;
    bool formIsActive() const;
    void ExecuteSearch();
    void AddWordConditions(const QString& connector, const QString& column, TVZQuery& query,
                           const QString& text);
    void CopyFieldValues();
    void ClearFieldValues();
    void DebouncedSearch();
    void pickCurrentRow();
    void GridDblClick();
    bool GridKeyDown(QKeyEvent* e);
    void GridExit();
    // Runs a step that may fail; its error reaches the user.
    bool guarded(const std::function<void()>& step);

    bool FFocoNoGrid = false;
    bool FFocoNoEdit = true;
    QPointer<TVZBoundLabel> FEditLabel;
    TLabelPosition FLabelPosition = TLabelPosition::lpLeft;
    int FLabelSpacing = 3;
    QPointer<TVZDBGridPesquisa> FGridConsulta;
    int FGridHeight = 200;
    int FGridWidth = 0;
    std::unique_ptr<TVZQuery> FQuery;
    TVZDatabase* FDatabase = nullptr;
    QStringList FSQLConsulta;
    QString FSQLCampoRetorno;
    QString FSQLCampoPesquisa;
    std::vector<std::unique_ptr<TVZEditGridPesquisaField>> FArFields;

    QTimer* m_searchTimer = nullptr;
    QString m_capturedText;
};

// The same edit with its settings published as properties.
class TVZEditGridPesquisa : public TVZCustomEditGridPesquisa {
    Q_OBJECT
    Q_PROPERTY(int GridHeight READ GridHeight WRITE SetGridHeight)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
    Q_PROPERTY(QStringList SQLConsulta READ SQLConsulta WRITE SetSQLConsulta)
    Q_PROPERTY(QString SQLCampoRetorno READ SQLCampoRetorno WRITE SetSQLCampoRetorno)
    Q_PROPERTY(QString SQLCampoPesquisa READ SQLCampoPesquisa WRITE SetSQLCampoPesquisa)
public:
    using TVZCustomEditGridPesquisa::TVZCustomEditGridPesquisa;
};

} // namespace vz

Q_DECLARE_OPERATORS_FOR_FLAGS(vz::TVZDBGridPesquisa::TGridOptions)

#pragma once
// TVZDBGrid: the data grid of every list screen. A QTableView over a DataSetModel, kept in step
// with the dataset's cursor, with check-box columns (and a title box that sets every row), zebra
// rows, a highlighted row under the mouse, memo text, automatic titles, title-click sorting of
// in-memory tables with marks in the titles, a per-column colour scale, the data keys (Insert,
// Down past the end, Esc, Ctrl+Delete) and the right-click menu (VZDBGridMenu.cpp).
#include "platform/data/DataSet.h"
#include "platform/data/MemTable.h"
#include "platform/text/TColor.h"

#include <QFlags>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

namespace vz {

class TVZDBGrid;
class TVZDBFilterDialog; // the grid's filter dialog (VZDBFilterDialog.h)
class TVZDatabase;
class TVZTable;
class TVZEdtDate; // in-place editors (VZDBGridEditors.h)
class TVZMemo;

namespace grid_editors {
class StateLink;
}
namespace grid_detail {
class GridModel;
class GridDelegate;
class GridHeader;
class GridDataLink;
class GridCorner;
} // namespace grid_detail

// Grid options (as the platform's grid names them).
enum TGridOption : unsigned {
    dgEditing = 1u << 0,
    dgAlwaysShowEditor = 1u << 1,
    dgTitles = 1u << 2,
    dgIndicator = 1u << 3,
    dgColumnResize = 1u << 4,
    dgColLines = 1u << 5,
    dgRowLines = 1u << 6,
    dgTabs = 1u << 7,
    dgRowSelect = 1u << 8,
    dgAlwaysShowSelection = 1u << 9,
    dgConfirmDelete = 1u << 10,
    dgCancelOnExit = 1u << 11,
    dgMultiSelect = 1u << 12,
    dgTitleClick = 1u << 13,
    dgTitleHotTrack = 1u << 14,
};
using TGridOptions = unsigned;

// A column of the grid: the field it shows, its title and, for check-box columns, the texts
// written when a cell is ticked or cleared.
class TVZColumn {
public:
    explicit TVZColumn(TVZDBGrid* grid);
    TVZColumn(const TVZColumn&) = delete;
    TVZColumn& operator=(const TVZColumn&) = delete;

    TVZDBGrid* Grid() const { return FGrid; }

    // --- column ----------------------------------------------------------------------------
    const QString& FieldName() const { return FFieldName; }
    void setFieldName(const QString& v);
    // The field in the grid's dataset (nullptr when absent or no dataset).
    data::Field* Field() const;
    // Title caption; empty until set: the field's display label (or the field name) is shown.
    QString TitleCaption() const;
    void setTitleCaption(const QString& v);
    bool Visible() const { return FVisible; }
    void setVisible(bool v);
    // Position in the grid's column collection (0-based); setting moves the column.
    int Index() const;
    void setIndex(int v);
    // Width in pixels; -1 (not set): the grid fits the column to its title and content, at most
    // TVZDBGrid::LarguraMaximaAuto pixels. A width set here or by the user stays.
    int Width() const;
    void setWidth(int v);
    bool ReadOnly() const { return FReadOnly; }
    void setReadOnly(bool v) { FReadOnly = v; }
    text::TColor Color() const { return FColor; }
    void setColor(text::TColor c);
    // Created by the grid from the dataset's fields (no column declared): replaced when the
    // dataset's fields change.
    bool DefaultColumn() const { return FDefault; }

    // --- check box and editors -------------------------------------------------------------
    bool CheckBox() const { return FCheckBox; }
    void setCheckBox(bool v);
    bool MemoEditor() const { return FMemoEditor; }
    void setMemoEditor(bool v) { FMemoEditor = v; }
    bool CheckAll() const { return FCheckAll; }
    void setCheckAll(bool v);
    const QString& ValueChecked() const { return FValueChecked; }
    void setValueChecked(const QString& v);
    const QString& ValueUnChecked() const { return FValueUnChecked; }
    void setValueUnChecked(const QString& v) { FValueUnChecked = v; }

    // The column's own pop-up menu (the grid's items join it on a right-click over the column).
    QMenu* PopupMenu() const { return FPopupMenu; }
    void setPopupMenu(QMenu* m) { FPopupMenu = m; }

    // State of the title check box (flipped by every check-all) and the colour-scale flag.
    bool CheckTodos() const { return FCheckTodos; }
    bool EscalaCorLigada() const { return FEscalaCor; }

private:
    friend class TVZDBGrid;
    TVZDBGrid* FGrid;
    QString FFieldName;
    QString FCaption;
    bool FVisible = true;
    bool FReadOnly = false;
    int FWidth = -1;
    // Width the grid last fitted the column to (0: not yet); a reload only widens it.
    int FLarguraAuto = 0;
    text::TColor FColor = text::clWindow;
    bool FDefault = false;
    bool FCheckBox = false;
    bool FMemoEditor = false;
    bool FCheckAll = true;
    QString FValueChecked;
    QString FValueUnChecked;
    bool FCheckTodos = false;
    bool FEscalaCor = false;
    QPointer<QMenu> FPopupMenu;
};

// A cell being drawn, for the screen's drawing handler: the row shown (view row and its
// record), its state, and the brush and font colours the handler may change.
struct TDrawCellInfo {
    int Row = -1;
    data::Bookmark Bookmark = 0;
    bool Selected = false;
    bool Focused = false;
    QColor Brush;
    QColor Font;
};

class TVZDBGrid : public QTableView {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TVZDBGrid* Sender)>;
    using TColumnEvent = std::function<void(TVZDBGrid* Sender, TVZColumn* Column)>;
    using TDrawColumnCellEvent =
        std::function<void(TVZDBGrid* Sender, TVZColumn* Column, TDrawCellInfo& Cell)>;

    explicit TVZDBGrid(QWidget* parent = nullptr);
    ~TVZDBGrid() override;

    // Widest a column without a set width is made to show its content.
    static constexpr int LarguraMaximaAuto = 300;
    // Rows looked at to fit a column (the visible ones first).
    static constexpr int LinhasAjusteAuto = 200;
    // Fits every shown column without a set width to its title and content now (the grid does it
    // by itself after its data or columns change, once events run).
    void AjustaLarguras();

    // --- data source -----------------------------------------------------------------------------
    data::DataSet* DataSet() const { return FDataSet; }
    void setDataSet(data::DataSet* ds);
    // The Qt model the view shows (columns: the grid's columns whose field exists, in order).
    grid_detail::GridModel* gridModel() const { return FModel; }

    // --- columns ---------------------------------------------------------------------------------
    int ColumnCount() const { return int(FColumns.size()); }
    TVZColumn* Column(int i) const { return FColumns.at(std::size_t(i)).get(); }
    // Declares a column (the grid then stops creating its own columns from the fields).
    TVZColumn* AddColumn(const QString& fieldName, const QString& caption = QString());
    void ClearColumns();
    // First column whose field name equals aFieldName ignoring case; nullptr when none.
    TVZColumn* GetColumn(const QString& aFieldName) const;
    // Column of the selected (current) cell; nullptr when none.
    TVZColumn* SelectedColumn() const;
    // Grid column shown in the view's model column `modelColumn`, and back (-1 when not shown).
    TVZColumn* ColumnAtModel(int modelColumn) const;
    int ModelColumnOf(const TVZColumn* c) const;
    // Moves a column to another place in the collection.
    void MoveColumn(int from, int to);

    // --- options and properties -----------------------------------------------------------------
    TGridOptions Options() const { return FOptions; }
    void setOptions(TGridOptions o);
    bool ReadOnly() const { return FReadOnly; }
    void setReadOnly(bool v);

    bool Filtrar() const { return FFiltrar; }
    void setFiltrar(bool v) { FFiltrar = v; }
    TVZDatabase* BaseDados() const { return FBaseDados; }
    void setBaseDados(TVZDatabase* v) { FBaseDados = v; }
    TVZTable* Empresa() const { return FEmpresa; }
    void setEmpresa(TVZTable* v) { FEmpresa = v; }
    bool Zebrado() const { return FZebrado; }
    void setZebrado(bool v);
    text::TColor Zeb_Cor1() const { return FZebCor1; }
    void setZeb_Cor1(text::TColor c);
    text::TColor Zeb_Cor2() const { return FZebCor2; }
    void setZeb_Cor2(text::TColor c);
    bool Exporta() const { return FExporta; }
    void setExporta(bool v);
    bool Ordenacao() const { return FOrdenacao; }
    void setOrdenacao(bool v);
    bool DestacarLinha() const { return FDestacarLinha; }
    void setDestacarLinha(bool v);
    text::TColor DestL_Cor() const { return FDestLCor; }
    void setDestL_Cor(text::TColor c);
    bool TituloAutomatico() const { return FTituloAutomatico; }
    void setTituloAutomatico(bool v) { FTituloAutomatico = v; }

    // Raised around a check-all (Sender = the grid).
    TNotifyEvent BeforeCheckAllClick;
    TNotifyEvent AfterCheckAllClick;
    // The screen's own handlers, raised before the grid's behaviour.
    TColumnEvent OnTitleClick;
    TColumnEvent OnCellClick;
    // The screen's cell drawing, raised before the grid's own (zebra, hover, check boxes, colour
    // scale); the record of the row is Cell.Bookmark (RowValue reads its fields).
    TDrawColumnCellEvent OnDrawColumnCell;
    // After a column was dragged to a new place, hidden or shown (the column layout is saved
    // from here).
    TNotifyEvent OnColumnMoved;

    // --- operations --------------------------------------------------------------------------------
    // Caption built from a field name: COD_CLIENTE gives "Cod Cliente", CLIENTE gives "Cliente".
    static QString AjustaTitulo(const QString& pTitulo);

    // A click on the title of `column` as the mouse gives it: check-all of a check-box column,
    // else sorting. Errors other than access violations and typecasts are raised again as a plain
    // Exception with the same message.
    void TitleClick(TVZColumn* column);
    // A click on a data cell of `column` (the dataset's current record): check-box toggle.
    void CellClick(TVZColumn* column);

    // Sorting of an in-memory table by `oColumn` as a title click does (Ctrl held: the column
    // joins the sort or changes its direction).
    void p_Ordena(TVZDBGrid* oGrid, TVZColumn* oColumn, data::MemTable* oFMT);
    // Drops the grid's sort.
    void LimparOrdenacao(QObject* Sender = nullptr);
    // Switches the colour scale of the column iColumnIndex on or off.
    void EscalaCor(QObject* Sender = nullptr);
    int ColumnIndex() const { return iColumnIndex; }
    void setColumnIndex(int i) { iColumnIndex = i; }

    // Keyboard modifiers taken as "held" by the next sort (the title press records them).
    Qt::KeyboardModifiers SortModifiers() const;

    // --- what the painting uses (public for the tests) --------------------------------------------
    // Background of a data cell of `modelColumn` in view row `row` (and its text colour).
    QColor CellBrush(int row, int modelColumn, bool selected, bool focused, QColor* font = nullptr) const;
    // Value of a field in view row `row` (Null when none), e.g. for OnDrawColumnCell.
    Value RowValue(int row, const QString& fieldName) const;
    // Colour of the colour scale for a value of `column` (invalid when the column has no scale).
    // fontWhite: the text is drawn in window colour.
    QColor EscalaCorDe(TVZColumn* column, const Value& v, bool* fontWhite = nullptr) const;
    // Right edge (view coordinates) of the title cell of `column` by the title-width rule: the
    // column is widened in steps of 20 pixels until its caption fits.
    int TitleRight(TVZColumn* column, bool sortMarkShares);
    // Position of the column's field in the current sort index (-1 when not sorted by it) and
    // whether it sorts descending.
    int SortPosition(const TVZColumn* column, bool* descending = nullptr) const;
    // True when the dataset is an in-memory table with a current sort index.
    bool TemOrdenacao() const;

    // Proportional scroll bar figures (recomputed with the data and position).
    struct ScrollInfo {
        int min = 0, max = 0, page = 0, pos = 0;
        bool shown = false;
    };
    ScrollInfo ScrollBarInfo() const { return FScroll; }
    // Hover row of DestacarLinha, the first visible data row being 1 (0: none).
    int MouseOverRow() const { return fMouseOverRow; }
    // A column was dragged since the last press.
    bool MoveuColuna() const { return bMoveuColuna; }

    // --- filter dialog hooks (VZDBGridFiltro.cpp) ----------------------------------------------------
    // The grid's filter dialog; created by criaFiltro() from the constructor, freed by
    // liberaFiltro() from the destructor.
    TVZDBFilterDialog* FilterDialog() const { return VZFilterDialog; }
    // Opens the filter dialog (the "Filtrar" menu action).
    void FilterMenuClick(QObject* Sender = nullptr);
    // True when the title of `column` carries the filter mark (the dataset is filtered by the
    // dialog's conditions on that column).
    bool ColunaFiltrada(const TVZColumn* column) const;

    // Lays the grid out again (columns, widths, marks, repaint).
    void LayoutChanged();

    // --- pop-up menu (VZDBGridMenu.cpp) -------------------------------------------------------------
    // Tag of every item the grid adds to a menu, and of the "Todas" item of "Exibir coluna".
    static constexpr int TagItemGrade = 71501;
    static constexpr int TagTodas = 70045;
    // The screen's menu for the grid (the grid's items join it); none: the grid makes its own.
    QMenu* PopupMenu() const { return FPopupMenu; }
    void setPopupMenu(QMenu* m) { FPopupMenu = m; }
    // Builds the menu for a right-button press over `column` (nullptr: not over a data column) and
    // shows it at `globalPos`; returns the menu filled.
    QMenu* MontaMenu(TVZColumn* column, const QPoint& globalPos);
    // The menu from the keyboard (the Menu key, Shift+F10): at the current cell, for its column.
    void MenuDoTeclado();
    // "Ocultar coluna": the column iColumnIndex is hidden and moved to the last place.
    void HideColumnClick(QObject* Sender = nullptr);
    // "Exibir coluna" items: the column whose index is the item's data (or every hidden one for
    // "Todas") is shown at the place of the column right-clicked.
    void ShowColumnClick(QAction* Sender);

    // --- exports, printing and text import (VZDBGridExporta*.cpp) ----------------------------------
    // Each export asks for the file name through the dialog service and reports the end in a box.
    // Word (an RTF table, ".doc" appended), HTML table, text (";"-separated), XML and spreadsheet
    // (.xlsx of the visible columns with typed values).
    void ExpDOC(QObject* Sender = nullptr);
    void ExpHTML(QObject* Sender = nullptr);
    void ExpTXT(QObject* Sender = nullptr);
    void ExpXLS(QObject* Sender = nullptr);
    void ExpXML(QObject* Sender = nullptr);
    // PDF of the grid's columns, A4 portrait or landscape, then handed to PdfPrinter().
    void ExpPDF(bool pbPaisagem);
    void ExpPDFRetrato(QObject* Sender = nullptr) { ExpPDF(false); }
    void ExpPDFPaisagem(QObject* Sender = nullptr) { ExpPDF(true); }
    // Reads a ";"-separated text file (first line: field names) into the dataset.
    void ImportarTXT(QObject* Sender = nullptr);
    // "file:///" address of a path (back slashes become "/"; an address is kept as it is).
    static QString ToFileUrl(const QString& path);
    // Pieces of `text` between delimiters; empty pieces stay, an empty last piece is dropped.
    static QStringList SplitByDelimiter(const QString& text, const QString& delimiter);
    // What sends a written PDF to the printer (default: the system's "lp" when present).
    static std::function<void(const QString& file)>& PdfPrinter();

    // --- in-place editors (VZDBGridEditors.cpp) ---------------------------------------------------
    // The date editor over date and date-time cells, and the memo editor over MemoEditor columns;
    // each is open while it is shown.
    TVZEdtDate* DateEditor() const;
    TVZMemo* MemoEditorWidget() const;
    // Grid row of the open memo editor (0 when none).
    int MemoRow() const { return NumeroRow; }
    // Opens the editor of the current cell, as the grid's own editor would open (false: the cell
    // has no in-place editor).
    bool OpenCellEditor();
    // Editor handlers (focus, keys) as the editors' events reach them.
    void DateEditorEnter();
    void DateEditorExit();
    void DateEditorKeyPress(QKeyEvent* e);
    void MemoEditorEnter();
    void MemoEditorExit();
    void MemoEditorKeyPress(QKeyEvent* e);

    // --- saved column layout and the empty-grid filter reset (VZDBGridLayout.cpp) -------------------
    // Writes the visible columns, in order, into the ERP's OPCOES_USUARIO row of this screen, user
    // and grid (nothing without BaseDados, user name or physical table).
    void SaveColumnLayout();
    // `text` with every "{BASE}" replaced by the physical table name the catalogue ARQLOCAL gives
    // (empty when none).
    QString ResolveTableNames(const QString& text);
    // Clears the filter dialog's filter when the grid's filter left it empty; clears the flag.
    void ResetFilterOnEmpty(bool& emptyGrid);
    bool EmptyGridFlag() const { return FbEmptyGrid; }
    // ERP user name (registry "Venda", "Parametros", "Usuario"); tests replace it.
    static std::function<QString()> UserNameReader;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;
    using QTableView::edit;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Print, export and import items of the pop-up menu (VZDBGridExporta.cpp).
    void addExportItems(QMenu* menu, bool inMemory);
    friend class TVZColumn;
    friend class grid_detail::GridModel;
    friend class grid_detail::GridDelegate;
    friend class grid_detail::GridHeader;
    friend class grid_detail::GridDataLink;
    friend class grid_detail::GridCorner;
    friend class grid_editors::StateLink;

    // Filter dialog hooks (VZDBGridFiltro.cpp).
    void criaFiltro();
    void liberaFiltro();
    // In-place editors (VZDBGridEditors.cpp): made by the constructor, freed by the destructor;
    // editorKey: a key on a date column (true: taken); escondeEditores: the grid took the focus.
    void criaEditores();
    void liberaEditores();
    bool editorKey(QKeyEvent* e);
    void escondeEditores();
    // True while the date or memo editor holds a refused text and the focus.
    bool editorRecusadoAberto() const;
    bool openDateEditor(const QModelIndex& index);
    bool openMemoEditor(const QModelIndex& index);
    QWidget* editorHost();
    void placeEditor(QWidget* editor, const QModelIndex& index);
    // The dataset's state as the empty-grid filter reset follows it (VZDBGridLayout.cpp).
    void emptyGridState();
    // SaveColumnLayout after a column was moved, hidden or shown; its errors are reported.
    void salvaLayout();

    void rebuildModelColumns();
    void createDefaultColumns();
    void applyColumnWidths();
    void applyOptions();
    void UpdateScrollBar();
    void columnsChanged();
    void dataSetEvent(bool layout);
    void checkAll(TVZColumn* column);
    void toggleCheck(TVZColumn* column);
    bool checkBoxKeyApplies() const;
    bool dataSetKey(QKeyEvent* e);
    void restoreOptions(bool empty);
    void onSectionClicked(int logical);
    void onSectionMoved(int logical, int from, int to);
    void onSectionResized(int logical, int oldSize, int newSize);
    void reportError(const QString& message);
    void fitTitles();
    void invalidateScale();
    // AjustaLarguras once the current batch of changes is over.
    void agendaAjusteLarguras();
    // New columns or another (or reopened) data set: the columns are fitted afresh.
    void esqueceLargurasAuto();

    data::DataSet* FDataSet = nullptr;
    grid_detail::GridModel* FModel = nullptr;
    grid_detail::GridDelegate* FDelegate = nullptr;
    grid_detail::GridHeader* FHeader = nullptr;
    grid_detail::GridCorner* FCorner = nullptr;
    std::unique_ptr<grid_detail::GridDataLink> FLink;
    std::vector<std::unique_ptr<TVZColumn>> FColumns;
    std::vector<TVZColumn*> FModelColumns; // model column -> grid column

    TGridOptions FOptions;
    bool FReadOnly = false;
    bool FFiltrar = false;
    TVZDatabase* FBaseDados = nullptr;
    TVZTable* FEmpresa = nullptr;
    bool FZebrado = false;
    text::TColor FZebCor1 = text::clBlack;
    text::TColor FZebCor2 = text::clBlack;
    bool FExporta = true;
    bool FOrdenacao = false;
    bool FDestacarLinha = false;
    text::TColor FDestLCor = text::clBlack;
    bool FTituloAutomatico = false;

    // Internal state.
    TVZDBFilterDialog* VZFilterDialog = nullptr;
    bool FbEmptyGrid = false;
    TGridOptions oOpcoes = 0;
    int fMouseOverRow = 0;
    QPointer<QMenu> _PopupMenuGrid; // the menu the grid last filled
    QPointer<QMenu> FPopupMenu;
    QPointer<QMenu> FOwnMenu; // made by the grid when no other menu was there
    int NumeroRow = 0;
    int iColumnIndex = 0;
    std::unique_ptr<data::MemTable> ogFMT; // colour-scale clone of the dataset
    bool bMoveuColuna = false;
    bool bMouseDown = false;
    QPointer<TVZEdtDate> oData;
    QPointer<TVZMemo> oMemo;
    QString FDataShown;                         // the date editor's text when it opened
    std::unique_ptr<data::DataLink> FStateLink; // follows the dataset's state

    ScrollInfo FScroll;
    Qt::KeyboardModifiers FPressModifiers;
    QModelIndex FPressIndex;
    bool FApplyingLayout = false;
    bool FAjustePendente = false;
    bool FResizable = false;
    bool FResizableSet = false;
    bool FSyncing = false;
    // Colour scale: per column, value text -> the clone's record number of its first row.
    mutable QHash<const TVZColumn*, QHash<QString, int>> FScaleRank;
};

} // namespace vz

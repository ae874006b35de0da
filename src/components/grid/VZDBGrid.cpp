#include "VZDBGrid.h"

#include "VZDBGridEditors.h"
#include "VZDBGridInternals.h"
#include "dbaccess/VZQuery.h"
#include "dbaccess/VZTable.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/DataSetViewBinder.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTime>
#include <QTimer>

#include <algorithm>

namespace vz {

using data::DataSetState;
using data::MemTable;

namespace {

QStringList splitList(const QString& list)
{
    QStringList out;
    for (const QString& p : list.split(';')) {
        const QString t = p.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

bool listHas(const QStringList& names, const QString& n)
{
    for (const QString& x : names)
        if (x.compare(n, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString joinList(const QStringList& names)
{
    QString out;
    for (const QString& n : names) out += n + QLatin1Char(';');
    return out;
}

// Messages of failures the title click and the check-all walk let pass.
bool isIgnoredClickError(const QString& message, bool alsoAborted)
{
    const QString u = message.toUpper();
    return u.contains(QLatin1String("ACCESS VIOLATION")) || u.contains(QLatin1String("TYPECAST")) ||
           (alsoAborted && u.contains(QLatin1String("OPERATION ABORTED")));
}

} // namespace

// --- TVZColumn -----------------------------------------------------------------------------------------
TVZColumn::TVZColumn(TVZDBGrid* grid) : FGrid(grid) {}

void TVZColumn::setFieldName(const QString& v)
{
    if (FFieldName == v) return;
    FFieldName = v;
    if (FGrid) FGrid->columnsChanged();
}

data::Field* TVZColumn::Field() const
{
    if (!FGrid || !FGrid->FDataSet || FFieldName.isEmpty()) return nullptr;
    return FGrid->FDataSet->findField(FFieldName);
}

QString TVZColumn::TitleCaption() const
{
    if (!FCaption.isEmpty()) return FCaption;
    if (const data::Field* f = Field()) return f->displayLabel();
    return FFieldName;
}

void TVZColumn::setTitleCaption(const QString& v)
{
    if (FCaption == v) return;
    FCaption = v;
    if (FGrid && FGrid->FModel) {
        const int mc = FGrid->ModelColumnOf(this);
        if (mc >= 0) emit FGrid->FModel->headerDataChanged(Qt::Horizontal, mc, mc);
    }
}

void TVZColumn::setVisible(bool v)
{
    if (FVisible == v) return;
    FVisible = v;
    if (FGrid) {
        const int mc = FGrid->ModelColumnOf(this);
        if (mc >= 0) FGrid->setColumnHidden(mc, !v);
    }
}

int TVZColumn::Index() const
{
    if (!FGrid) return -1;
    for (int i = 0; i < FGrid->ColumnCount(); ++i)
        if (FGrid->Column(i) == this) return i;
    return -1;
}

void TVZColumn::setIndex(int v)
{
    if (FGrid) FGrid->MoveColumn(Index(), v);
}

int TVZColumn::Width() const
{
    if (FWidth >= 0) return FWidth;
    if (FGrid) return FGrid->horizontalHeader()->defaultSectionSize();
    return 64;
}

void TVZColumn::setWidth(int v)
{
    FWidth = v;
    if (FGrid) {
        const int mc = FGrid->ModelColumnOf(this);
        if (mc >= 0 && v >= 0) FGrid->setColumnWidth(mc, v);
    }
}

void TVZColumn::setColor(text::TColor c)
{
    FColor = c;
    if (FGrid) FGrid->viewport()->update();
}

void TVZColumn::setCheckBox(bool v)
{
    FCheckBox = v;
    if (FGrid) FGrid->LayoutChanged();
}

void TVZColumn::setCheckAll(bool v)
{
    FCheckAll = v;
    if (FGrid) FGrid->LayoutChanged();
}

void TVZColumn::setValueChecked(const QString& v)
{
    FValueChecked = v;
    if (FGrid) FGrid->viewport()->update();
}

// --- TVZDBGrid -----------------------------------------------------------------------------------------------
TVZDBGrid::TVZDBGrid(QWidget* parent) : QTableView(parent)
{
    FOptions = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
               dgConfirmDelete | dgCancelOnExit;
    FModel = new grid_detail::GridModel(this);
    FDelegate = new grid_detail::GridDelegate(this);
    FHeader = new grid_detail::GridHeader(this);
    setHorizontalHeader(FHeader);
    setItemDelegate(FDelegate);
    auto* binder = ui::bindTableView(this, FModel);
    connect(binder, &ui::DataSetViewBinder::errorOccurred, this, &TVZDBGrid::reportError);
    connect(FModel, &ui::DataSetModel::errorOccurred, this, &TVZDBGrid::reportError);
    FLink = std::make_unique<grid_detail::GridDataLink>(this);

    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setMouseTracking(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    const int rowH = fontMetrics().height() + 4;
    verticalHeader()->setMinimumSectionSize(8);
    verticalHeader()->setDefaultSectionSize(rowH);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setResizeContentsPrecision(LinhasAjusteAuto);
    verticalHeader()->setFixedWidth(12);
    FHeader->setSectionsClickable(true);
    FHeader->setSectionsMovable(true);
    FHeader->setHighlightSections(false);
    connect(FHeader, &QHeaderView::sectionClicked, this, &TVZDBGrid::onSectionClicked);
    connect(FHeader, &QHeaderView::sectionMoved, this, &TVZDBGrid::onSectionMoved);
    connect(FHeader, &QHeaderView::sectionResized, this, &TVZDBGrid::onSectionResized);
    FCorner = new grid_detail::GridCorner(this);

    // The title click is allowed only during a press.
    FOptions &= ~TGridOptions(dgTitleClick);
    applyOptions();
    criaFiltro();
    criaEditores();
}

TVZDBGrid::~TVZDBGrid()
{
    liberaFiltro();
    liberaEditores();
    ogFMT.reset();
    if (FDataSet) FDataSet->removeDataLink(FLink.get());
    if (FDataSet && FStateLink) FDataSet->removeDataLink(FStateLink.get());
    FModel->setDataSet(nullptr);
}

void TVZDBGrid::setDataSet(data::DataSet* ds)
{
    if (FDataSet == ds) return;
    if (FDataSet) FDataSet->removeDataLink(FLink.get());
    if (FDataSet && FStateLink) FDataSet->removeDataLink(FStateLink.get());
    ogFMT.reset();
    for (auto& c : FColumns) c->FEscalaCor = false;
    invalidateScale();
    FbEmptyGrid = false;
    FDataSet = ds;
    esqueceLargurasAuto();
    if (FDataSet) FDataSet->addDataLink(FLink.get());
    if (FDataSet && FStateLink) FDataSet->addDataLink(FStateLink.get());
    FModel->setDataSet(ds);
    dataSetEvent(true);
}

// --- columns ------------------------------------------------------------------------------------------------------
TVZColumn* TVZDBGrid::AddColumn(const QString& fieldName, const QString& caption)
{
    // Declared columns replace the ones made from the fields.
    if (!FColumns.empty() && FColumns.front()->FDefault) FColumns.clear();
    auto c = std::make_unique<TVZColumn>(this);
    c->FFieldName = fieldName;
    c->FCaption = caption;
    FColumns.push_back(std::move(c));
    columnsChanged();
    return FColumns.back().get();
}

void TVZDBGrid::ClearColumns()
{
    FColumns.clear();
    columnsChanged();
}

TVZColumn* TVZDBGrid::GetColumn(const QString& aFieldName) const
{
    for (const auto& c : FColumns)
        if (c->FFieldName.compare(aFieldName, Qt::CaseInsensitive) == 0) return c.get();
    return nullptr;
}

TVZColumn* TVZDBGrid::SelectedColumn() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? ColumnAtModel(cur.column()) : nullptr;
}

TVZColumn* TVZDBGrid::ColumnAtModel(int modelColumn) const
{
    return modelColumn >= 0 && modelColumn < int(FModelColumns.size())
               ? FModelColumns[std::size_t(modelColumn)]
               : nullptr;
}

int TVZDBGrid::ModelColumnOf(const TVZColumn* c) const
{
    for (int i = 0; i < int(FModelColumns.size()); ++i)
        if (FModelColumns[std::size_t(i)] == c) return i;
    return -1;
}

void TVZDBGrid::MoveColumn(int from, int to)
{
    const int n = ColumnCount();
    if (from < 0 || from >= n || n == 0) return;
    to = std::clamp(to, 0, n - 1);
    if (from == to) return;
    auto c = std::move(FColumns[std::size_t(from)]);
    FColumns.erase(FColumns.begin() + from);
    FColumns.insert(FColumns.begin() + to, std::move(c));
    columnsChanged();
}

void TVZDBGrid::createDefaultColumns()
{
    FColumns.erase(
        std::remove_if(FColumns.begin(), FColumns.end(), [](const auto& c) { return c->FDefault; }),
        FColumns.end());
    if (!FColumns.empty() || !FDataSet) return;
    for (int i = 0; i < FDataSet->fieldCount(); ++i) {
        const data::Field* f = FDataSet->field(i);
        if (!f->visible()) continue;
        auto c = std::make_unique<TVZColumn>(this);
        c->FFieldName = f->fieldName();
        c->FDefault = true;
        FColumns.push_back(std::move(c));
    }
}

void TVZDBGrid::esqueceLargurasAuto()
{
    for (const auto& c : FColumns) c->FLarguraAuto = 0;
}

void TVZDBGrid::columnsChanged()
{
    esqueceLargurasAuto();
    invalidateScale();
    rebuildModelColumns();
}

void TVZDBGrid::rebuildModelColumns()
{
    FApplyingLayout = true;
    FModelColumns.clear();
    QStringList names;
    for (const auto& c : FColumns) {
        if (!FDataSet || !FDataSet->findField(c->FFieldName)) continue;
        FModelColumns.push_back(c.get());
        names << c->FFieldName;
    }
    // No declared column shown: the model shows nothing rather than every field.
    if (names.isEmpty()) names << QStringLiteral("\x01");
    FModel->setColumns(names);
    for (int i = 0; i < int(FModelColumns.size()); ++i)
        setColumnHidden(i, !FModelColumns[std::size_t(i)]->FVisible);
    applyColumnWidths();
    FApplyingLayout = false;
    fitTitles();
    agendaAjusteLarguras();
    UpdateScrollBar();
    viewport()->update();
    FHeader->viewport()->update();
}

void TVZDBGrid::applyColumnWidths()
{
    for (int i = 0; i < int(FModelColumns.size()); ++i) {
        const TVZColumn* c = FModelColumns[std::size_t(i)];
        if (c->FWidth >= 0) setColumnWidth(i, c->FWidth);
    }
}

void TVZDBGrid::agendaAjusteLarguras()
{
    if (FAjustePendente) return;
    FAjustePendente = true;
    QPointer<TVZDBGrid> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->FAjustePendente) return;
        self->AjustaLarguras();
    });
}

void TVZDBGrid::AjustaLarguras()
{
    FAjustePendente = false;
    if (!FDataSet) return;
    const QFontMetrics fm(FHeader->font());
    FApplyingLayout = true;
    for (int i = 0; i < int(FModelColumns.size()); ++i) {
        TVZColumn* c = FModelColumns[std::size_t(i)];
        if (c->FWidth >= 0 || !c->FVisible) continue;
        // The title with room for its check box or marks, and the widest of the rows looked at;
        // new rows only widen the column, so it does not jump as the rows change.
        int largura = fm.horizontalAdvance(c->TitleCaption()) + 16;
        if (c->FCheckBox && c->FCheckAll) largura += 18;
        if (FDataSet->active()) largura = std::max(largura, sizeHintForColumn(i));
        largura = std::max(std::clamp(largura, 24, LarguraMaximaAuto), c->FLarguraAuto);
        c->FLarguraAuto = largura;
        setColumnWidth(i, largura);
    }
    FApplyingLayout = false;
    fitTitles();
    UpdateScrollBar();
}

void TVZDBGrid::dataSetEvent(bool layout)
{
    invalidateScale();
    if (layout) {
        if (FDataSet && FDataSet->active() && ogFMT) {
            // The clone of a reopened dataset follows its new rows.
            ogFMT->cloneCursor(*FDataSet, true);
        }
        if (FColumns.empty() || FColumns.front()->FDefault) createDefaultColumns();
        rebuildModelColumns();
        return;
    }
    agendaAjusteLarguras();
    UpdateScrollBar();
    FHeader->viewport()->update();
}

// --- options and properties ----------------------------------------------------------------------------------------
void TVZDBGrid::setOptions(TGridOptions o)
{
    FOptions = o;
    applyOptions();
}

void TVZDBGrid::applyOptions()
{
    // Only what changed: a key held on a check-box column switches editing off and on.
    const QAbstractItemView::EditTriggers triggers =
        (FOptions & dgEditing) && !FReadOnly
            ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
            : QAbstractItemView::NoEditTriggers;
    if (editTriggers() != triggers) setEditTriggers(triggers);
    const auto behaviour =
        (FOptions & dgRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems;
    if (selectionBehavior() != behaviour) setSelectionBehavior(behaviour);
    if (horizontalHeader()->isHidden() == bool(FOptions & dgTitles))
        horizontalHeader()->setVisible(FOptions & dgTitles);
    if (verticalHeader()->isHidden() == bool(FOptions & dgIndicator))
        verticalHeader()->setVisible(FOptions & dgIndicator);
    if (showGrid() != bool(FOptions & (dgColLines | dgRowLines)))
        setShowGrid(FOptions & (dgColLines | dgRowLines));
    const bool resizable = FOptions & dgColumnResize;
    if (FResizable != resizable || !FResizableSet) {
        horizontalHeader()->setSectionResizeMode(resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
        FResizable = resizable;
        FResizableSet = true;
    }
    if (tabKeyNavigation() != bool(FOptions & dgTabs)) setTabKeyNavigation(FOptions & dgTabs);
}

void TVZDBGrid::setReadOnly(bool v)
{
    FReadOnly = v;
    FModel->setReadOnly(v);
    applyOptions();
}

void TVZDBGrid::setZebrado(bool v)
{
    FZebrado = v;
    LayoutChanged();
}

void TVZDBGrid::setZeb_Cor1(text::TColor c)
{
    FZebCor1 = c;
    viewport()->update();
}

void TVZDBGrid::setZeb_Cor2(text::TColor c)
{
    FZebCor2 = c;
    viewport()->update();
}

void TVZDBGrid::setExporta(bool v)
{
    FExporta = v;
    LayoutChanged();
}

void TVZDBGrid::setOrdenacao(bool v)
{
    FOrdenacao = v;
    LayoutChanged();
}

void TVZDBGrid::setDestacarLinha(bool v)
{
    FDestacarLinha = v;
    LayoutChanged();
}

void TVZDBGrid::setDestL_Cor(text::TColor c)
{
    FDestLCor = c;
    viewport()->update();
}

void TVZDBGrid::LayoutChanged()
{
    fitTitles();
    UpdateScrollBar();
    viewport()->update();
    FHeader->viewport()->update();
    if (FCorner) FCorner->update();
}

// --- automatic titles -----------------------------------------------------------------------------------------------
QString TVZDBGrid::AjustaTitulo(const QString& pTitulo)
{
    if (pTitulo.trimmed().isEmpty()) return pTitulo;
    if (pTitulo.contains(QLatin1Char(' '))) return pTitulo;
    auto capital = [](const QString& s) {
        return s.isEmpty() ? s : s.left(1).toUpper() + s.mid(1).toLower();
    };
    if (!pTitulo.contains(QLatin1Char('_'))) return capital(pTitulo);
    QStringList pieces = pTitulo.split(QLatin1Char('_'));
    if (!pieces.isEmpty() && pieces.last().isEmpty()) pieces.removeLast();
    QStringList out;
    for (const QString& p : pieces) out << capital(p);
    return out.join(QLatin1Char(' ')).trimmed();
}

// --- scroll bar ---------------------------------------------------------------------------------------------------------
void TVZDBGrid::UpdateScrollBar()
{
    if (!FDataSet || !FDataSet->active()) return;
    const int rowH = std::max(1, verticalHeader()->defaultSectionSize());
    const int page = std::max(1, viewport()->height() / rowH);
    const int count = FDataSet->recordCount();
    ScrollInfo si;
    si.min = 1;
    si.page = page;
    si.max = count + page - 1;
    const DataSetState st = FDataSet->state();
    const bool insertOrLater = st == DataSetState::dsInsert || st == DataSetState::dsSetKey ||
                               st == DataSetState::dsCalcFields || st == DataSetState::dsFilter;
    si.pos = insertOrLater ? FScroll.pos : FDataSet->recNo();
    si.shown = count > 1;
    FScroll = si;
    const Qt::ScrollBarPolicy policy = si.shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);

    if (FTituloAutomatico && FDataSet->recNo() <= 1) {
        for (const auto& c : FColumns) {
            const QString t = AjustaTitulo(c->TitleCaption());
            if (t != c->TitleCaption()) c->setTitleCaption(t);
        }
    }
}

// --- check boxes ----------------------------------------------------------------------------------------------------------
void TVZDBGrid::toggleCheck(TVZColumn* column)
{
    data::DataSet* ds = FDataSet;
    data::Field* f = column ? column->Field() : nullptr;
    if (!ds || !f) return;
    ds->edit();
    if (f->asString() != column->FValueChecked) f->setAsString(column->FValueChecked);
    else f->setAsString(column->FValueUnChecked);
    if (ds->state() == DataSetState::dsEdit || ds->state() == DataSetState::dsInsert) ds->post();
}

void TVZDBGrid::CellClick(TVZColumn* column)
{
    if (OnCellClick) OnCellClick(this, column);
    data::DataSet* ds = FDataSet;
    if (!ds || !ds->active() || !column) return;
    const TVZColumn* sel = SelectedColumn();
    if ((sel && sel->FReadOnly) || column->FReadOnly || FReadOnly || !ds->canModify()) return;
    if (!column->FCheckBox || (FOptions & dgRowSelect)) return;
    const data::Field* f = column->Field();
    if (!f || f->readOnly()) return;
    toggleCheck(column);
}

bool TVZDBGrid::checkBoxKeyApplies() const
{
    const TVZColumn* c = SelectedColumn();
    return c && c->FCheckBox && !c->FReadOnly && !FReadOnly && FDataSet && FDataSet->active() &&
           !(FOptions & dgRowSelect);
}

void TVZDBGrid::checkAll(TVZColumn* column)
{
    data::DataSet* ds = FDataSet;
    const int recNo = ds->recNo();
    column->FCheckTodos = !column->FCheckTodos;
    const QString value = column->FCheckTodos ? column->FValueChecked : column->FValueUnChecked;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ds->disableControls();
    struct Restore {
        data::DataSet* ds;
        int recNo;
        ~Restore()
        {
            ds->enableControls();
            QGuiApplication::restoreOverrideCursor();
            if (ds->active() && recNo > 0) {
                try {
                    ds->setRecNo(recNo);
                } catch (...) {
                }
            }
        }
    } restore{ds, recNo};
    if (BeforeCheckAllClick) BeforeCheckAllClick(this);
    // The walk follows the rows as they were: a row that leaves a filter on this column once
    // written must not make the cursor skip its neighbour.
    const std::vector<data::Bookmark> rows = ds->viewSnapshot();
    data::Field* f = rows.empty() ? nullptr : ds->fieldByName(column->FFieldName);
    bool started = false;
    for (const data::Bookmark b : rows) {
        try {
            // Usually the row wanted is the one after the cursor (or under it, when the row
            // written left the view); finding a bookmark in a large view costs a search.
            if (!started) ds->first();
            started = true;
            if (ds->bookmark() != b) {
                if (!ds->eof()) ds->next();
                if (ds->bookmark() != b) {
                    if (!ds->bookmarkValid(b)) continue; // gone meanwhile
                    ds->gotoBookmark(b);
                }
            }
            ds->edit();
            f->setAsString(value);
            if (ds->state() == DataSetState::dsEdit || ds->state() == DataSetState::dsInsert) ds->post();
        } catch (const Exception& e) {
            if (!isIgnoredClickError(e.message(), true)) {
                if (ds->state() == DataSetState::dsEdit || ds->state() == DataSetState::dsInsert)
                    ds->cancel();
                throw Exception(e.message());
            }
            if (ds->state() == DataSetState::dsEdit || ds->state() == DataSetState::dsInsert) ds->cancel();
        }
    }
    if (AfterCheckAllClick) AfterCheckAllClick(this);
}

void TVZDBGrid::TitleClick(TVZColumn* column)
{
    if (!column) return;
    data::DataSet* ds = FDataSet;
    struct Done {
        TVZDBGrid* g;
        ~Done()
        {
            while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
            g->LayoutChanged();
        }
    } done{this};
    try {
        if (OnTitleClick) OnTitleClick(this, column);
        // A read-only grid changes no row, not even from the title.
        const bool checkAllColumn = ds && ds->active() && !FReadOnly && !column->FReadOnly &&
                                    column->FCheckBox && column->FCheckAll && !bMoveuColuna &&
                                    !(FOptions & dgRowSelect);
        if (checkAllColumn) {
            // A query has no update object here: its rows are not written by a title click.
            if (dynamic_cast<TVZQuery*>(ds)) return;
            checkAll(column);
            return;
        }
        if (!ds || bMoveuColuna || !FOrdenacao) return;
        const data::Field* f = column->Field();
        if (!f || data::isBlobType(f->dataType())) return;
        if (auto* m = dynamic_cast<MemTable*>(ds)) {
            if (m->active()) p_Ordena(this, column, m);
        }
    } catch (const Exception& e) {
        if (isIgnoredClickError(e.message(), false)) return;
        throw Exception(e.message());
    }
}

// --- sorting ----------------------------------------------------------------------------------------------------------
Qt::KeyboardModifiers TVZDBGrid::SortModifiers() const
{
    return FPressModifiers | QGuiApplication::queryKeyboardModifiers();
}

void TVZDBGrid::p_Ordena(TVZDBGrid* oGrid, TVZColumn* oColumn, MemTable* oFMT)
{
    if (!oFMT || !oColumn) return;
    const QString name = QStringLiteral("INDICE") + QTime::currentTime().toString(QStringLiteral("ss_zzz"));
    QStringList F, D;
    if (!oFMT->indexName().isEmpty() && !oFMT->indexDefs().empty()) {
        for (const data::IndexDef& d : oFMT->indexDefs())
            if (d.name.compare(oFMT->indexName(), Qt::CaseInsensitive) == 0) {
                F = splitList(d.fields);
                D = splitList(d.descFields);
            }
    }
    oFMT->clearIndexDefs();
    const QString field = oColumn->FFieldName;
    const bool ctrl =
        (oGrid ? oGrid->SortModifiers() : QGuiApplication::queryKeyboardModifiers()) & Qt::ControlModifier;
    if (ctrl) {
        // The column joins the sort ascending, then turns descending, then ascending again.
        if (!listHas(F, field)) F << field;
        else if (!listHas(D, field)) D << field;
        else D.removeIf([&](const QString& x) { return x.compare(field, Qt::CaseInsensitive) == 0; });
    } else if (!(F.size() == 1 && F.front().compare(field, Qt::CaseInsensitive) == 0)) {
        F = QStringList{field};
        D.clear();
    } else if (!D.isEmpty()) {
        D.clear();
    } else {
        D = QStringList{field};
    }
    oFMT->addIndex(name, joinList(F), D.isEmpty() ? 0u : unsigned(data::ixDescending), joinList(D));
    oFMT->setIndexName(name);
    oFMT->first();
}

void TVZDBGrid::LimparOrdenacao(QObject*)
{
    if (!FDataSet || !FDataSet->active()) return;
    FDataSet->setIndexName(QString());
    FDataSet->clearIndexDefs();
    LayoutChanged();
}

bool TVZDBGrid::TemOrdenacao() const
{
    return dynamic_cast<MemTable*>(FDataSet) && !FDataSet->indexName().trimmed().isEmpty() &&
           !FDataSet->indexDefs().empty();
}

int TVZDBGrid::SortPosition(const TVZColumn* column, bool* descending) const
{
    if (descending) *descending = false;
    if (!column || !TemOrdenacao()) return -1;
    for (const data::IndexDef& d : FDataSet->indexDefs()) {
        if (d.name.compare(FDataSet->indexName(), Qt::CaseInsensitive) != 0) continue;
        const QStringList f = splitList(d.fields);
        for (int i = 0; i < f.size(); ++i)
            if (f[i].compare(column->FFieldName, Qt::CaseInsensitive) == 0) {
                const QStringList desc = splitList(d.descFields);
                if (descending)
                    *descending = listHas(desc, column->FFieldName) ||
                                  (desc.isEmpty() && (d.options & data::ixDescending));
                return i;
            }
        return -1;
    }
    return -1;
}

// --- colour scale ----------------------------------------------------------------------------------------------------------
void TVZDBGrid::EscalaCor(QObject*)
{
    if (!FDataSet || !FDataSet->active()) return;
    if (iColumnIndex < 0 || iColumnIndex >= ColumnCount()) return;
    TVZColumn* c = Column(iColumnIndex);
    const data::Field* f = c->Field();
    if (c->FCheckBox || !f || data::isBlobType(f->dataType())) return;
    if (!ogFMT) ogFMT = std::make_unique<MemTable>(QStringLiteral("ogFMT"));
    ogFMT->cloneCursor(*FDataSet, true);
    c->FEscalaCor = !c->FEscalaCor;
    invalidateScale();
    LayoutChanged();
}

void TVZDBGrid::invalidateScale()
{
    FScaleRank.clear();
}

namespace {
QString scaleKey(const Value& v)
{
    if (v.isNull()) return QStringLiteral("\x01");
    // Floats by every digit: values that print alike are still different values.
    if (v.type() == ValueType::Float) return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}
} // namespace

QColor TVZDBGrid::EscalaCorDe(TVZColumn* column, const Value& v, bool* fontWhite) const
{
    if (fontWhite) *fontWhite = false;
    if (!column || !column->FEscalaCor || !ogFMT || !ogFMT->active()) return QColor();
    const int n = ogFMT->recordCount();
    if (n <= 0) return QColor();
    const data::Field* f = column->Field();
    if (!f || f->fieldKind() != data::FieldKind::fkData) return QColor();
    auto it = FScaleRank.find(column);
    if (it == FScaleRank.end()) {
        // Record number of the first row of each value in the clone ordered by the column.
        QHash<QString, int> ranks;
        const int fi = ogFMT->fieldIndex(column->FFieldName);
        if (fi < 0) return QColor();
        if (ogFMT->indexFieldNames().compare(column->FFieldName, Qt::CaseInsensitive) != 0)
            ogFMT->setIndexFieldNames(column->FFieldName);
        const std::vector<data::Bookmark> rows = ogFMT->viewSnapshot();
        ranks.reserve(int(rows.size()));
        for (int i = 0; i < int(rows.size()); ++i) {
            const QString k = scaleKey(ogFMT->valueAt(rows[std::size_t(i)], fi));
            if (!ranks.contains(k)) ranks.insert(k, i + 1);
        }
        it = FScaleRank.insert(column, ranks);
    }
    const int r = it->value(scaleKey(v), 0);
    if (r <= 0) return QColor();
    // l = 255 - r * 510 / n, rounded to the nearest integer, halves to the even neighbour.
    const qint64 num = qint64(255) * n - qint64(r) * 510;
    qint64 q = num / n, rem = num % n;
    if (rem < 0) {
        rem += n;
        --q;
    }
    if (2 * rem > n || (2 * rem == n && (q & 1))) ++q;
    const int l = int(q);
    if (l >= 0) return QColor(255, 255, l);
    if (l >= -255) return QColor(255, 255 + l, 0);
    if (fontWhite) *fontWhite = true;
    return QColor(255, 0, 0);
}

// --- painting support ---------------------------------------------------------------------------------------------------------
QColor TVZDBGrid::CellBrush(int row, int modelColumn, bool selected, bool focused, QColor* font) const
{
    const TVZColumn* col = ColumnAtModel(modelColumn);
    const QColor window = text::toQColor(col ? col->FColor : text::clWindow);
    const QColor sky = text::toQColor(text::clSkyBlue);
    const bool selFocused = selected && focused;
    // What the default drawing painted, and the brush the grid's steps leave.
    QColor painted = selFocused ? palette().color(QPalette::Highlight) : window;
    QColor fontColour =
        selFocused ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::WindowText);
    // The screen's drawing comes first.
    if (OnDrawColumnCell && col) {
        TDrawCellInfo info{row, FModel->bookmarkAt(row), selected, focused, painted, fontColour};
        OnDrawColumnCell(const_cast<TVZDBGrid*>(this), const_cast<TVZColumn*>(col), info);
        painted = info.Brush;
        fontColour = info.Font;
    }
    QColor brush = selFocused ? sky : painted;
    if (FZebrado && !dynamic_cast<TVZTable*>(FDataSet)) {
        brush = ((row + 1) % 2 == 1) ? text::toQColor(FZebCor1) : text::toQColor(FZebCor2);
        if (selFocused) brush = sky;
        painted = brush;
    }
    if (FDestacarLinha) {
        const int top = rowAt(0);
        const int visiblePos = top < 0 ? -1 : row - top + 1;
        if (!selected && !focused && visiblePos == fMouseOverRow) brush = text::toQColor(FDestLCor);
        painted = brush;
    }
    const data::Field* f = col ? col->Field() : nullptr;
    if (col && col->FCheckBox) painted = brush;
    else if (f && data::isBlobType(f->dataType()) && !selected) painted = brush;
    if (col && col->FEscalaCor && FDataSet) {
        const data::Bookmark b = FModel->bookmarkAt(row);
        if (b && f) {
            bool white = false;
            const QColor s =
                EscalaCorDe(const_cast<TVZColumn*>(col), FDataSet->valueAt(b, f->index()), &white);
            if (s.isValid()) painted = s;
            if (white) fontColour = text::toQColor(text::clWindow);
        }
    }
    // Text on the highlight keeps the highlight's text colour; elsewhere the highlight's white
    // would not read.
    if (font) {
        const bool onHighlight = painted == palette().color(QPalette::Highlight);
        if (!onHighlight && fontColour == palette().color(QPalette::HighlightedText) && selFocused &&
            !OnDrawColumnCell)
            fontColour = palette().color(QPalette::WindowText);
        *font = fontColour;
    }
    return painted;
}

Value TVZDBGrid::RowValue(int row, const QString& fieldName) const
{
    const data::Bookmark b = FModel->bookmarkAt(row);
    const int fi = FDataSet ? FDataSet->fieldIndex(fieldName) : -1;
    if (!b || fi < 0) return Value();
    return FDataSet->valueAt(b, fi);
}

int TVZDBGrid::TitleRight(TVZColumn* column, bool sortMarkShares)
{
    const int mc = ModelColumnOf(column);
    if (mc < 0) return -1;
    const QString caption = column->TitleCaption();
    const QFontMetrics fm(FHeader->font());
    int margin = sortMarkShares ? 30 : 15;
    if (caption != QLatin1String(" ")) {
        int guard = 0;
        while (fm.horizontalAdvance(caption) >= columnWidth(mc) - margin && guard++ < 500) {
            column->FWidth = columnWidth(mc) + 20;
            setColumnWidth(mc, column->FWidth);
            margin = 15;
        }
    }
    return columnViewportPosition(mc) + columnWidth(mc);
}

void TVZDBGrid::fitTitles()
{
    if (FApplyingLayout || !FDataSet || !(FOptions & dgTitles)) return;
    // The marks need room at the title's right: widen the columns whose caption leaves none.
    const bool inMemory = dynamic_cast<MemTable*>(FDataSet) != nullptr;
    for (TVZColumn* c : FModelColumns) {
        if (!c->FVisible) continue;
        const bool checkBox = c->FCheckBox && c->FCheckAll;
        const bool sortMark = !checkBox && FOrdenacao && inMemory && SortPosition(c) >= 0;
        const bool filterMark = FFiltrar && ColunaFiltrada(c);
        if (checkBox || sortMark || filterMark) TitleRight(c, sortMark && filterMark);
    }
}

// --- events ---------------------------------------------------------------------------------------------------------------------
void TVZDBGrid::restoreOptions(bool empty)
{
    if (!oOpcoes) return;
    FOptions = oOpcoes;
    applyOptions();
    if (empty) oOpcoes = 0;
}

bool TVZDBGrid::dataSetKey(QKeyEvent* e)
{
    data::DataSet* ds = FDataSet;
    if (!ds || !ds->active()) return false;
    const bool editing = ds->state() == DataSetState::dsEdit || ds->state() == DataSetState::dsInsert;
    const bool canWrite = ds->canModify() && !FReadOnly && (FOptions & dgEditing);
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    switch (e->key()) {
    case Qt::Key_Escape:
        // Esc gives up the record's pending changes.
        if (!editing) return false;
        ds->cancel();
        return true;
    case Qt::Key_Insert:
        if (mods != Qt::NoModifier || !canWrite) return false;
        ds->insert();
        return true;
    case Qt::Key_Delete: {
        if (mods != Qt::ControlModifier) return false;
        if (!ds->canModify() || FReadOnly || ds->isEmpty()) return true;
        if (FOptions & dgConfirmDelete) {
            const auto answer = ui::Dialogs().messageBox(
                this, ui::ApplicationTitle(), QStringLiteral("Excluir registro?"), ui::DlgIcon::Question,
                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
            if (answer != QMessageBox::Ok) return true;
        }
        ds->deleteRecord();
        return true;
    }
    case Qt::Key_Down:
        // Down from the last record appends one (not from an untouched new one).
        if (mods != Qt::NoModifier || !canWrite) return false;
        if (ds->state() == DataSetState::dsInsert && !ds->modified()) return true;
        if (ds->state() == DataSetState::dsInsert || ds->recNo() != ds->recordCount()) return false;
        ds->append();
        return true;
    case Qt::Key_Up:
        // Up from an untouched new record drops it.
        if (mods != Qt::NoModifier || ds->state() != DataSetState::dsInsert || ds->modified()) return false;
        ds->cancel();
        return true;
    default: return false;
    }
}

bool TVZDBGrid::event(QEvent* e)
{
    // The keys that leave the grid are its own: no shortcut of the window (nor the main window's
    // Ctrl+Tab between its screens) takes them first.
    if (e->type() == QEvent::ShortcutOverride &&
        grid_detail::isLeavingKey(this, static_cast<const QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    return QTableView::event(e);
}

void TVZDBGrid::keyPressEvent(QKeyEvent* e)
{
    if (grid_detail::leavesGrid(this, e)) return;
    // Shift+F10 is the Menu key's other name; the Menu key itself arrives as a context menu event.
    if (e->key() == Qt::Key_F10 && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        MenuDoTeclado();
        e->accept();
        return;
    }
    if (editorKey(e)) return;
    bool handled = false;
    try {
        handled = dataSetKey(e);
    } catch (const EAbort&) {
        handled = true;
    } catch (const Exception& ex) {
        handled = true;
        reportError(ex.message());
    }
    if (checkBoxKeyApplies()) {
        // No text editor opens on a check-box cell while a key is held.
        if (!oOpcoes) oOpcoes = FOptions;
        FOptions &= ~TGridOptions(dgEditing);
        applyOptions();
        if (!handled && e->key() == Qt::Key_Space) {
            try {
                CellClick(SelectedColumn());
            } catch (const EAbort&) {
            } catch (const Exception& ex) {
                reportError(ex.message());
            }
            handled = true;
        }
    }
    if (handled) {
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Nothing to give up: Esc goes on to the window (a dialog closes).
        e->ignore();
        return;
    }
    QTableView::keyPressEvent(e);
}

void TVZDBGrid::keyReleaseEvent(QKeyEvent* e)
{
    QTableView::keyReleaseEvent(e);
    if (checkBoxKeyApplies()) restoreOptions(true);
}

void TVZDBGrid::focusInEvent(QFocusEvent* e)
{
    QTableView::focusInEvent(e);
    escondeEditores();
    viewport()->update();
}

void TVZDBGrid::focusOutEvent(QFocusEvent* e)
{
    restoreOptions(false);
    QTableView::focusOutEvent(e);
    viewport()->update();
}

void TVZDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (previous.isValid() && current.isValid() && previous.column() != current.column())
        restoreOptions(false);
    QTableView::currentChanged(current, previous);
    // A check-box cell never keeps a text editor.
    if (state() == QAbstractItemView::EditingState) {
        if (const TVZColumn* c = ColumnAtModel(current.column()); c && c->FCheckBox)
            closePersistentEditor(current);
    }
    if (verticalHeader()->isVisible()) verticalHeader()->viewport()->update();
    viewport()->update();
    UpdateScrollBar();
}

bool TVZDBGrid::editorRecusadoAberto() const
{
    // A date or memo refused by its editor keeps the editor over its cell: a click moves to no
    // other one.
    return (oData && oData->isVisible() && oData->hasFocus()) ||
           (oMemo && oMemo->isVisible() && oMemo->hasFocus());
}

void TVZDBGrid::mousePressEvent(QMouseEvent* e)
{
    if (editorRecusadoAberto()) {
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
    FOptions |= dgTitleClick;
    bMoveuColuna = false;
    bMouseDown = true;
    FPressModifiers = e->modifiers();
    FPressIndex = indexAt(e->position().toPoint());
    if (e->button() == Qt::RightButton)
        MontaMenu(FPressIndex.isValid() ? ColumnAtModel(FPressIndex.column()) : nullptr,
                  e->globalPosition().toPoint());
}

void TVZDBGrid::contextMenuEvent(QContextMenuEvent* e)
{
    // A right click opened the menu on its press already.
    if (e->reason() != QContextMenuEvent::Keyboard) {
        QTableView::contextMenuEvent(e);
        return;
    }
    MenuDoTeclado();
    e->accept();
}

void TVZDBGrid::MenuDoTeclado()
{
    const QModelIndex atual = currentIndex();
    QPoint onde(0, 0);
    if (atual.isValid()) {
        // Below the current cell's left edge, as far as the cell is in view.
        const QRect r = visualRect(atual).intersected(viewport()->rect());
        if (!r.isEmpty()) onde = r.bottomLeft();
    }
    MontaMenu(atual.isValid() ? ColumnAtModel(atual.column()) : nullptr, viewport()->mapToGlobal(onde));
}

void TVZDBGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (editorRecusadoAberto()) {
        e->accept();
        return;
    }
    // The second press of a double click is a press too: its release clicks the cell again.
    QTableView::mouseDoubleClickEvent(e);
    FOptions |= dgTitleClick;
    bMoveuColuna = false;
    bMouseDown = true;
    FPressModifiers = e->modifiers();
    FPressIndex = indexAt(e->position().toPoint());
}

void TVZDBGrid::mouseReleaseEvent(QMouseEvent* e)
{
    if (bMouseDown) {
        QTableView::mouseReleaseEvent(e);
        const QModelIndex idx = indexAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && idx.isValid() && idx == FPressIndex) {
            try {
                CellClick(ColumnAtModel(idx.column()));
            } catch (const EAbort&) {
            } catch (const Exception& ex) {
                reportError(ex.message());
            }
        }
        FOptions &= ~TGridOptions(dgTitleClick);
    }
    bMouseDown = false;
    FPressIndex = QModelIndex();
    FPressModifiers = Qt::NoModifier;
}

void TVZDBGrid::mouseMoveEvent(QMouseEvent* e)
{
    QTableView::mouseMoveEvent(e);
    if (!FDestacarLinha) return;
    const int row = rowAt(int(e->position().y()));
    const int top = rowAt(0);
    const int pos = (row < 0 || top < 0) ? 0 : row - top + 1;
    if (pos != fMouseOverRow) {
        fMouseOverRow = pos;
        viewport()->update();
    }
}

void TVZDBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // The indicator's title (the corner) carries the mark of a sortable grid.
    if (!FCorner) return;
    const bool shown = horizontalHeader()->isVisible() && verticalHeader()->isVisible();
    FCorner->setVisible(shown);
    if (shown) {
        FCorner->setGeometry(frameWidth(), frameWidth(), verticalHeader()->width(),
                             horizontalHeader()->height());
        FCorner->raise();
    }
}

void TVZDBGrid::onSectionClicked(int logical)
{
    if (!bMouseDown || !(FOptions & dgTitleClick)) return;
    try {
        TitleClick(ColumnAtModel(logical));
    } catch (const EAbort&) {
    } catch (const Exception& ex) {
        reportError(ex.message());
    }
}

void TVZDBGrid::onSectionMoved(int, int, int)
{
    if (FApplyingLayout) return;
    bMoveuColuna = true;
    // The collection follows the titles' new order; the view goes back to its own order.
    QMetaObject::invokeMethod(
        this,
        [this] {
            std::vector<TVZColumn*> order;
            for (int v = 0; v < FHeader->count(); ++v)
                order.push_back(ColumnAtModel(FHeader->logicalIndex(v)));
            FApplyingLayout = true;
            for (int v = 0; v < FHeader->count(); ++v) FHeader->moveSection(FHeader->visualIndex(v), v);
            FApplyingLayout = false;
            // The shown columns take the places shown columns had; the others keep theirs.
            std::vector<std::unique_ptr<TVZColumn>> moved;
            std::vector<std::size_t> places;
            for (std::size_t i = 0; i < FColumns.size(); ++i)
                if (ModelColumnOf(FColumns[i].get()) >= 0) {
                    places.push_back(i);
                    moved.push_back(std::move(FColumns[i]));
                }
            std::size_t k = 0;
            for (TVZColumn* c : order)
                for (auto& u : moved)
                    if (u.get() == c && k < places.size()) FColumns[places[k++]] = std::move(u);
            for (auto& u : moved) // a title the view did not list (none expected)
                if (u)
                    for (std::size_t i = 0; i < FColumns.size(); ++i)
                        if (!FColumns[i]) {
                            FColumns[i] = std::move(u);
                            break;
                        }
            columnsChanged();
            salvaLayout();
            if (OnColumnMoved) OnColumnMoved(this);
        },
        Qt::QueuedConnection);
}

void TVZDBGrid::onSectionResized(int logical, int, int newSize)
{
    if (FApplyingLayout) return;
    if (TVZColumn* c = ColumnAtModel(logical)) c->FWidth = newSize;
}

void TVZDBGrid::reportError(const QString& message)
{
    ui::Dialogs().error(ui::ApplicationTitle(), message, this);
}

} // namespace vz

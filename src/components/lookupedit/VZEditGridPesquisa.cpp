/*
 * Implements the lookup edit, its label and its drop-down grid. Each key release restarts a
 * single-shot timer with the text of that moment; when the timer fires and the text is unchanged,
 * OpenDropDown moves the grid onto the edit's form, places it under the edit and runs
 * ExecuteSearch, which rebuilds the query from the statement lines plus one bound condition group
 * per typed word. A pick by Enter or double click copies the current row into the named entries
 * and puts the return column into the edit. The flags FFocoNoGrid and FFocoNoEdit let focus pass
 * between edit and grid without closing the drop-down, and move, resize and parent-change events
 * keep the separate label and grid widgets placed beside the edit.
 */
#include "VZEditGridPesquisa.h"

#include "platform/data/FieldType.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DataSetViewBinder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace vz {

namespace {

// A field's value on the current row as text (Null and an empty result as "").
QString valueText(const data::Field* f)
{
    // The checks run before asString, so a missing field, an inactive or empty data set and a Null
    // value all give "" without reading a row.
    if (!f || !f->dataSet() || !f->dataSet()->active() || f->dataSet()->isEmpty() || f->isNull())
        return QString();
    return f->asString();
}

bool isFocusIn(const QWidget* w)
{
    const QWidget* f = QApplication::focusWidget();
    // True when the focus is on `w` itself or on any descendant, such as the grid's viewport.
    return w && f && (f == w || w->isAncestorOf(f));
}

bool leavesTheForm(const QFocusEvent* e)
{
    // Window switches and popups change focus without the user leaving the edit for another
    // control; callers ignore these so the drop-down stays as it is.
    return e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason;
}

} // namespace

// ---- label ------------------------------------------------------------------------------------------

TVZBoundLabel::TVZBoundLabel(QWidget* parent) : QLabel(parent) {}

void TVZBoundLabel::SetCaption(const QString& caption)
{
    setText(caption);
    adjustSize();
    // Emitted after adjustSize, so PlaceLabel uses the new size: lpLeft depends on the label's
    // width, lpAbove on its height.
    emit captionChanged();
}

// ---- grid -------------------------------------------------------------------------------------------

TVZDBGridPesquisa::TVZDBGridPesquisa(QWidget* parent) : QTableView(parent)
{
    // The model starts without a data set; SetDataSet gives it one later.
    m_model = new ui::DataSetModel(nullptr, this);
    ui::bindTableView(this, m_model);
    // Rows are the font's height plus 4 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // dgEditing is not among the defaults, so the grid starts read-only with no edit triggers.
    SetOptions(TGridOptions(dgTitles | dgColumnResize | dgColLines | dgTabs | dgRowSelect |
                            dgAlwaysShowSelection | dgConfirmDelete | dgCancelOnExit));
}

TVZDBGridPesquisa::~TVZDBGridPesquisa()
{
    m_model->setDataSet(nullptr);
}

data::DataSet* TVZDBGridPesquisa::DataSet() const
{
    return m_model->dataSet();
}

void TVZDBGridPesquisa::SetDataSet(data::DataSet* ds)
{
    m_model->setDataSet(ds);
}

void TVZDBGridPesquisa::SetColumns(const QList<TVZGridColumn>& columns)
{
    m_columns = columns;
    ApplyColumns();
}

void TVZDBGridPesquisa::ApplyColumns()
{
    QStringList names;
    for (const TVZGridColumn& c : m_columns) names << c.FieldName;
    // The model shows exactly these fields, in this order.
    m_model->setColumns(names);
    data::DataSet* ds = DataSet();
    // Without a data set only the column list is set; titles and widths wait for the next call,
    // which ExecuteSearch makes after each open.
    if (!ds) return;
    for (const TVZGridColumn& c : m_columns) {
        // An empty title leaves the field's own display label.
        if (data::Field* f = ds->findField(c.FieldName); f && !c.Title.isEmpty()) f->setDisplayLabel(c.Title);
        const int col = m_model->columnOf(c.FieldName);
        // columnOf gives a negative index for a field the model does not show; a width of -1 keeps
        // the default.
        if (col >= 0 && c.Width >= 0) setColumnWidth(col, c.Width);
    }
}

void TVZDBGridPesquisa::SetOptions(TGridOptions options)
{
    m_options = options;
    horizontalHeader()->setVisible(options.testFlag(dgTitles));
    verticalHeader()->setVisible(options.testFlag(dgIndicator));
    horizontalHeader()->setSectionResizeMode(options.testFlag(dgColumnResize) ? QHeaderView::Interactive
                                                                              : QHeaderView::Fixed);
    // QTableView has one grid switch, so either line option turns on all lines.
    setShowGrid(options.testFlag(dgColLines) || options.testFlag(dgRowLines));
    setTabKeyNavigation(options.testFlag(dgTabs));
    setSelectionBehavior(options.testFlag(dgRowSelect) ? SelectRows : SelectItems);
    setSelectionMode(options.testFlag(dgMultiSelect) ? ExtendedSelection : SingleSelection);
    const bool editing = options.testFlag(dgEditing);
    m_model->setReadOnly(!editing);
    setEditTriggers(editing ? (DoubleClicked | EditKeyPressed | AnyKeyPressed) : NoEditTriggers);
    // Starts from the application palette, so each call replaces whatever palette the grid had
    // before.
    QPalette pal = QApplication::palette(this);
    // The inactive highlight takes the active colours, so the current row stays marked while the
    // focus is in the edit.
    if (options.testFlag(dgAlwaysShowSelection)) {
        pal.setColor(QPalette::Inactive, QPalette::Highlight,
                     pal.color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     pal.color(QPalette::Active, QPalette::HighlightedText));
    }
    setPalette(pal);
}

void TVZDBGridPesquisa::keyPressEvent(QKeyEvent* e)
{
    data::DataSet* ds = DataSet();
    // Up and Down move the data set's cursor, the record that CopyFieldValues and pickCurrentRow
    // read; with a modifier or any other key the view handles the event.
    if (ds && ds->active() && e->modifiers() == Qt::NoModifier) {
        if (e->key() == Qt::Key_Up) {
            ds->prior();
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_Down) {
            ds->next();
            e->accept();
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

// ---- picked values ------------------------------------------------------------------------------------

int TVZEditGridPesquisaField::AsInteger() const
{
    return text::strToIntDef(Valor, 0);
}

void TVZEditGridPesquisaField::SetAsInteger(int v)
{
    Valor = text::intToStr(v);
}

double TVZEditGridPesquisaField::AsFloat() const
{
    return text::strToFloatDef(Valor, 0);
}

void TVZEditGridPesquisaField::SetAsFloat(double v)
{
    Valor = text::floatToStr(v);
}

QDate TVZEditGridPesquisaField::AsDate() const
{
    return text::strToDate(Valor);
}

void TVZEditGridPesquisaField::SetAsDate(const QDate& d)
{
    Valor = text::dateToStr(d);
}

// ---- the edit ---------------------------------------------------------------------------------------

TVZCustomEditGridPesquisa::TVZCustomEditGridPesquisa(QWidget* parent) : QLineEdit(parent)
{
    // Single-shot and restarted on each key release, so only the last release within 500 ms leads
    // to a search.
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(SearchDelayMs);
    connect(m_searchTimer, &QTimer::timeout, this, [this] {
        // Text changed since the release, for example by setText on a pick, cancels the search;
        // errors are shown by guarded.
        if (text() == m_capturedText) guarded([this] { OpenDropDown(); });
    });
    // A word longer than any column it is looked for in never matches: the text stays short enough
    // for a bound text parameter on every server.
    setMaxLength(kMaxTexto);
    SetupInternalLabel();
    SetupInternalGrid();
}

TVZCustomEditGridPesquisa::~TVZCustomEditGridPesquisa()
{
    // The grid may be parented to the form and the label to the edit's parent, so neither is
    // deleted with the edit; QPointer gives null when one is already gone.
    m_searchTimer->stop();
    delete FGridConsulta.data();
    delete FEditLabel.data();
}

void TVZCustomEditGridPesquisa::SetupInternalLabel()
{
    // A sibling of the edit, so it can sit outside the edit's rectangle; ParentChange in event()
    // moves it whenever the edit gets a new parent.
    FEditLabel = new TVZBoundLabel(parentWidget());
    FEditLabel->setObjectName(QStringLiteral("SubLabel"));
    // The label's mnemonic puts the focus into the edit.
    FEditLabel->setBuddy(this);
    connect(FEditLabel, &TVZBoundLabel::captionChanged, this, &TVZCustomEditGridPesquisa::PlaceLabel);
    PlaceLabel();
}

void TVZCustomEditGridPesquisa::SetupInternalGrid()
{
    FQuery = std::make_unique<TVZQuery>();
    // Created without a parent and hidden; OpenDropDown parents it to the form the first time it
    // opens.
    FGridConsulta = new TVZDBGridPesquisa(nullptr);
    FGridConsulta->setObjectName(QStringLiteral("GridConsulta"));
    FGridConsulta->hide();
    FGridConsulta->SetDataSet(FQuery.get());
    // Keys and focus changes reach the grid, but double clicks reach its viewport, so both are
    // filtered.
    FGridConsulta->installEventFilter(this);
    FGridConsulta->viewport()->installEventFilter(this);
}

QList<TVZGridColumn> TVZCustomEditGridPesquisa::GridColumns() const
{
    // The grid can be destroyed with the form it was parented to, which leaves FGridConsulta null.
    return FGridConsulta ? FGridConsulta->Columns() : QList<TVZGridColumn>();
}

void TVZCustomEditGridPesquisa::SetGridColumns(const QList<TVZGridColumn>& columns)
{
    if (FGridConsulta) FGridConsulta->SetColumns(columns);
}

TVZCustomEditGridPesquisa::TGridOptions TVZCustomEditGridPesquisa::GridOptions() const
{
    return FGridConsulta ? FGridConsulta->Options() : TGridOptions();
}

void TVZCustomEditGridPesquisa::SetGridOptions(TGridOptions options)
{
    if (FGridConsulta) FGridConsulta->SetOptions(options);
}

void TVZCustomEditGridPesquisa::SetLabelPosition(TLabelPosition p)
{
    FLabelPosition = p;
    PlaceLabel();
}

void TVZCustomEditGridPesquisa::SetLabelSpacing(int s)
{
    FLabelSpacing = s;
    PlaceLabel();
}

void TVZCustomEditGridPesquisa::PlaceLabel()
{
    if (!FEditLabel) return;
    // Example, lpLeft: edit at (100,50) with height 21, label 40×15, spacing 3 gives the label
    // (57,53), that is 100−40−3 and 50+(21−15)/2.
    const int lw = FEditLabel->width(), lh = FEditLabel->height();
    QPoint p;
    switch (FLabelPosition) {
    case TLabelPosition::lpAbove: p = QPoint(x(), y() - lh - FLabelSpacing); break;
    case TLabelPosition::lpBelow: p = QPoint(x(), y() + height() + FLabelSpacing); break;
    case TLabelPosition::lpLeft: p = QPoint(x() - lw - FLabelSpacing, y() + (height() - lh) / 2); break;
    case TLabelPosition::lpRight: p = QPoint(x() + width() + FLabelSpacing, y() + (height() - lh) / 2); break;
    }
    FEditLabel->move(p);
}

QWidget* TVZCustomEditGridPesquisa::CurrentForm() const
{
    // The nearest TForm ancestor; without one the top-level window, which is the edit itself when
    // it has no parent.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* form = qobject_cast<ui::TForm*>(w)) return form;
    return window();
}

bool TVZCustomEditGridPesquisa::formIsActive() const
{
    QWidget* form = CurrentForm();
    // A TForm answers with its own Active flag rather than Qt's window activation.
    if (auto* f = qobject_cast<ui::TForm*>(form)) return f->Active();
    return form && form->isActiveWindow();
}

QPoint TVZCustomEditGridPesquisa::FormOffset() const
{
    QWidget* form = CurrentForm();
    // The grid is a child of the form, so it is placed in the form's coordinates.
    return form == this ? QPoint(0, 0) : mapTo(form, QPoint(0, 0));
}

void TVZCustomEditGridPesquisa::PlaceGrid()
{
    if (!FGridConsulta) return;
    const QPoint o = FormOffset();
    // Example: edit at (30,40) in the form, 150×21, with width 0 and height 200 gives the grid
    // (30,61) at 150×200.
    FGridConsulta->setGeometry(o.x(), o.y() + height(), FGridWidth == 0 ? width() : FGridWidth, FGridHeight);
}

bool TVZCustomEditGridPesquisa::DropDownVisible() const
{
    return FGridConsulta && FGridConsulta->isVisible();
}

bool TVZCustomEditGridPesquisa::SearchPending() const
{
    return m_searchTimer->isActive();
}

void TVZCustomEditGridPesquisa::OpenDropDown()
{
    // A timer that fires after the user switched windows opens nothing.
    if (!FGridConsulta || !formIsActive()) return;
    m_searchTimer->stop(); // a search waiting for the same text would only move the cursor back to the top
    QWidget* form = CurrentForm();
    // When the edit is its own window the grid keeps its parent.
    if (form != this && FGridConsulta->parentWidget() != form) FGridConsulta->setParent(form);
    PlaceGrid();
    FGridConsulta->show();
    // Above sibling widgets of the form that would otherwise cover it.
    FGridConsulta->raise();
    // A failed search hides the grid again and rethrows, so guarded or the caller reports the
    // error.
    try {
        ExecuteSearch();
    } catch (...) {
        FGridConsulta->hide();
        throw;
    }
}

void TVZCustomEditGridPesquisa::ExecuteSearch()
{
    // Closed before the statement changes.
    FQuery->close();
    FQuery->setDatabase(FDatabase);
    FQuery->sql().clear();
    for (const QString& line : FSQLConsulta) FQuery->sql().add(line);
    // BeforePesquisa may add lines; the connector is chosen after it, so a WHERE it adds leads to
    // AND.
    if (BeforePesquisa) BeforePesquisa(this);
    // The test looks for the letters WHERE anywhere in the upper-cased text.
    const QString connector = FQuery->sqlText().toUpper().contains(QLatin1String("WHERE"))
                                  ? QStringLiteral("AND")
                                  : QStringLiteral("WHERE");
    AddWordConditions(connector, FSQLCampoPesquisa, *FQuery, text());
    FQuery->sql().add(QStringLiteral("ORDER BY ") + FSQLCampoRetorno);
    FQuery->Open();
    // Titles and widths need the fields, which exist only after the open.
    FGridConsulta->ApplyColumns();
    // Entries are rebuilt with empty values from the query's fields, so earlier values and entries
    // added by FieldByName are dropped.
    FArFields.clear();
    for (int i = 0; i < FQuery->fieldCount(); ++i)
        FArFields.push_back(std::make_unique<TVZEditGridPesquisaField>(FQuery->field(i)->fieldName()));
    if (AfterPesquisa) AfterPesquisa(this);
}

void TVZCustomEditGridPesquisa::AddWordConditions(const QString& connector, const QString& column,
                                                  TVZQuery& query, const QString& text)
{
    // Each word must occur in the column, ignoring case. The words are bound values, never
    // part of the statement's text.
    QString rest = text;
    // A hyphen separates words like a blank. Example: "ab-cd ef" becomes "ab cd ef", count 3; the
    // loop takes "ab", then "cd" with rest "ef", and the last pass takes "ef".
    rest.replace(QLatin1Char('-'), QLatin1Char(' '));
    const int count = 1 + int(rest.count(QLatin1Char(' ')));
    struct Bound {
        QString name;
        QString pattern;
    };
    std::vector<Bound> values;
    const QString upperColumn = QStringLiteral("UPPER(") + column + QStringLiteral(")");
    const TVZDatabase* db = query.Database();
    for (int k = 1; k <= count; ++k) {
        const int blank = int(rest.indexOf(QLatin1Char(' ')));
        QString word;
        // The last word takes whatever is left, trimmed.
        if (k == count) word = rest.trimmed();
        else word = (blank < 0 ? QString() : rest.left(blank)).trimmed();
        rest = (blank < 0 ? rest : rest.mid(blank + 1)).trimmed();

        // Names PALAVRA1_, PALAVRA2_… keep each word's three parameters apart.
        const QString p = QStringLiteral("PALAVRA%1_").arg(k);
        // The word is looked for as typed ("%" and "_" are no wildcards), as a text of its own
        // length, not the column's (a longer word would be refused by the server, not unmatched).
        const QString literal = text::likeLiteral(word);
        const QString escape = QStringLiteral(" ESCAPE '") + QChar(text::kLikeEscape) + QLatin1Char('\'');
        // Two more than the literal, the length of "%"+literal+"%", the longest of the word's
        // patterns.
        const int n = int(literal.size()) + 2;
        auto param = [&](const QString& nome) {
            return QStringLiteral("UPPER(") +
                   (db ? db->server().textParam(nome, n) : QLatin1Char(':') + nome) + QLatin1Char(')') +
                   escape;
        };
        // The first word uses the connector, later ones AND; each word's three alternatives are
        // grouped in parentheses, so every word must match.
        query.sql().add((k == 1 ? connector : QStringLiteral("AND")) + QStringLiteral(" ("));
        query.sql().add(
            QStringLiteral(" (%1 LIKE %2) OR").arg(upperColumn, param(p + QStringLiteral("FIM"))));
        query.sql().add(
            QStringLiteral(" (%1 LIKE %2) OR").arg(upperColumn, param(p + QStringLiteral("INI"))));
        query.sql().add(QStringLiteral(" (%1 LIKE %2)").arg(upperColumn, param(p + QStringLiteral("MEIO"))));
        query.sql().add(QStringLiteral(")"));
        // FIM matches a value ending in the word, INI one starting with it, MEIO one containing
        // it.
        values.push_back({p + QStringLiteral("FIM"), QStringLiteral("%") + literal});
        values.push_back({p + QStringLiteral("INI"), literal + QStringLiteral("%")});
        values.push_back({p + QStringLiteral("MEIO"), QStringLiteral("%") + literal + QStringLiteral("%")});
    }
    // Binds every collected pattern by name once all condition lines are in the statement.
    for (const Bound& b : values) query.paramByName(b.name).setAsString(b.pattern);
}

TVZEditGridPesquisaField* TVZCustomEditGridPesquisa::FieldByName(const QString& sCampo)
{
    // A missing name adds an empty entry, so reading an unknown name grows the list.
    for (const auto& f : FArFields)
        if (f->Campo.compare(sCampo, Qt::CaseInsensitive) == 0) return f.get();
    FArFields.push_back(std::make_unique<TVZEditGridPesquisaField>(sCampo));
    return FArFields.back().get();
}

bool TVZCustomEditGridPesquisa::IsEmpty() const
{
    for (const auto& f : FArFields)
        if (!f->Valor.trimmed().isEmpty()) return false;
    return true;
}

void TVZCustomEditGridPesquisa::ClearFieldValues()
{
    for (const auto& f : FArFields) f->Valor.clear();
}

void TVZCustomEditGridPesquisa::Clear()
{
    setText(QString());
    ClearFieldValues();
    FQuery->close();
}

void TVZCustomEditGridPesquisa::SetFieldFormat(const QString& sField, const QString& sDisplayFormat,
                                               const QString& sEditFormat)
{
    data::Field* f = FQuery->findField(sField);
    // Only numeric fields take formats; an unknown field, or any field while the query is closed,
    // is ignored.
    if (!f || !(data::isFloatType(f->dataType()) || data::isIntegerType(f->dataType()))) return;
    f->setDisplayFormat(sDisplayFormat);
    f->setEditFormat(sEditFormat);
    // Repaints so the new formats show at once.
    if (FGridConsulta) FGridConsulta->viewport()->update();
}

void TVZCustomEditGridPesquisa::CopyFieldValues()
{
    if (!FQuery->active()) return;
    for (int i = 0; i < FQuery->fieldCount(); ++i) {
        const data::Field* f = FQuery->field(i);
        // One entry per query field, holding the current row's value; Null gives "".
        FieldByName(f->fieldName())->Valor = valueText(f);
    }
}

void TVZCustomEditGridPesquisa::CloseDropDown()
{
    // With blank text nothing is copied and the entries keep their earlier values; the grid still
    // hides and FechaPesquisa is still raised.
    if (!text().trimmed().isEmpty()) {
        CopyFieldValues();
        if (FQuery->active())
            if (const data::Field* f = FQuery->findField(FSQLCampoRetorno)) setText(valueText(f));
    }
    if (FGridConsulta) FGridConsulta->hide();
    if (FechaPesquisa) FechaPesquisa(this);
}

void TVZCustomEditGridPesquisa::DebouncedSearch()
{
    // Each release captures the text and pushes the search 500 ms later.
    m_capturedText = text();
    m_searchTimer->start();
}

// Returns true when the step completed; EAbort returns false silently; exception types other than
// the three caught propagate.
bool TVZCustomEditGridPesquisa::guarded(const std::function<void()>& step)
{
    QString message;
    try {
        step();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const Exception& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    // A full stop is appended when missing, "Timeout" becomes "Timeout.".
    if (!message.isEmpty() && !message.endsWith(QLatin1Char('.'))) message += QLatin1Char('.');
    ui::Dialogs().messageBox(nullptr, ui::ApplicationTitle(), message, ui::DlgIcon::Error, QMessageBox::Ok,
                             QMessageBox::Ok);
    return false;
}

void TVZCustomEditGridPesquisa::keyPressEvent(QKeyEvent* e)
{
    // The base class handles the key first, so the text is already edited.
    QLineEdit::keyPressEvent(e);
    const int key = e->key();
    if (key == Qt::Key_Escape) {
        CloseDropDown();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        CloseDropDown();
        e->accept(); // swallowed: the focus moves on instead
        focusNextChild();
    }
}

void TVZCustomEditGridPesquisa::keyReleaseEvent(QKeyEvent* e)
{
    // Auto-repeat releases are ignored. Down searches at once instead of after the delay and
    // enters the grid only when it opened.
    if (!e->isAutoRepeat()) {
        switch (e->key()) {
        case Qt::Key_Down:
            if (guarded([this] { OpenDropDown(); }) && DropDownVisible()) {
                if (BeforeEnterGrid) BeforeEnterGrid(this);
                // Set before setFocus, so the edit's focus-out that follows keeps the drop-down
                // open.
                FFocoNoGrid = true;
                FGridConsulta->setFocus(Qt::OtherFocusReason);
            }
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right: break;
        // Every key not listed, letters, Backspace and Delete included, starts the delayed search.
        default: DebouncedSearch(); break;
        }
    }
    QLineEdit::keyReleaseEvent(e);
}

void TVZCustomEditGridPesquisa::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Coming back into the edit resets both flags.
    FFocoNoGrid = false;
    FFocoNoEdit = false;
}

void TVZCustomEditGridPesquisa::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (leavesTheForm(e)) return;
    if (isFocusIn(FGridConsulta)) {
        FFocoNoGrid = true; // the user went into the drop-down
        return;
    }
    // Set when focus went to the grid; the grid's own focus-out decides what closes then.
    if (FFocoNoGrid) return;
    CloseDropDown();
    // OnExit is raised only when the edit closes the drop-down itself.
    if (OnExit) OnExit(this);
}

void TVZCustomEditGridPesquisa::pickCurrentRow()
{
    if (FQuery->active())
        if (const data::Field* f = FQuery->findField(FSQLCampoRetorno)) setText(valueText(f));
    // Focus returns to the edit before the drop-down closes and copies the row's values.
    setFocus(Qt::OtherFocusReason);
    CloseDropDown();
}

void TVZCustomEditGridPesquisa::GridDblClick()
{
    pickCurrentRow();
}

bool TVZCustomEditGridPesquisa::GridKeyDown(QKeyEvent* e)
{
    // Up on the first row, where prior set the beginning-of-data flag, returns to the edit with
    // its text selected; FFocoNoEdit is set first so the grid's focus-out keeps the drop-down
    // open.
    if (e->key() == Qt::Key_Up && FGridConsulta->isVisible() && FQuery->active() && FQuery->bof()) {
        FFocoNoEdit = true;
        setFocus(Qt::OtherFocusReason);
        selectAll();
        return true;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        pickCurrentRow();
        return true;
    }
    // Other keys go on to the grid.
    return false;
}

void TVZCustomEditGridPesquisa::GridExit()
{
    if (!FFocoNoEdit) CloseDropDown();
}

bool TVZCustomEditGridPesquisa::eventFilter(QObject* watched, QEvent* e)
{
    if (FGridConsulta && watched == FGridConsulta) {
        if (e->type() == QEvent::KeyPress) {
            if (GridKeyDown(static_cast<QKeyEvent*>(e))) return true;
        } else if (e->type() == QEvent::FocusOut) {
            // A window switch keeps the drop-down open.
            if (!leavesTheForm(static_cast<QFocusEvent*>(e))) GridExit();
        }
    } else if (FGridConsulta && watched == FGridConsulta->viewport() &&
               e->type() == QEvent::MouseButtonDblClick) {
        const QModelIndex idx = FGridConsulta->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        // The double-clicked row becomes current before the pick reads it.
        if (idx.isValid()) FGridConsulta->setCurrentIndex(idx); // the row under the pointer
        GridDblClick();
        // Consumed, so the view does not handle the double click as well.
        return true;
    }
    return QLineEdit::eventFilter(watched, e);
}

void TVZCustomEditGridPesquisa::moveEvent(QMoveEvent* e)
{
    QLineEdit::moveEvent(e);
    PlaceLabel();
    // An open grid follows the edit.
    if (DropDownVisible()) PlaceGrid();
}

void TVZCustomEditGridPesquisa::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    PlaceLabel();
    if (DropDownVisible()) PlaceGrid();
}

void TVZCustomEditGridPesquisa::changeEvent(QEvent* e)
{
    QLineEdit::changeEvent(e);
    if (!FEditLabel) return;
    // The label follows the edit's enabled state and layout direction.
    if (e->type() == QEvent::EnabledChange) FEditLabel->setEnabled(isEnabled());
    else if (e->type() == QEvent::LayoutDirectionChange) FEditLabel->setLayoutDirection(layoutDirection());
}

void TVZCustomEditGridPesquisa::showEvent(QShowEvent* e)
{
    QLineEdit::showEvent(e);
    if (FEditLabel && FEditLabel->isHidden()) FEditLabel->show();
}

void TVZCustomEditGridPesquisa::hideEvent(QHideEvent* e)
{
    QLineEdit::hideEvent(e);
    if (FEditLabel && isHidden()) FEditLabel->hide(); // the edit itself was hidden
}

bool TVZCustomEditGridPesquisa::event(QEvent* e)
{
    // The base class handles the event first; the result is kept for the return.
    const bool r = QLineEdit::event(e);
    if (e->type() == QEvent::ParentChange) {
        if (FEditLabel) {
            FEditLabel->setParent(parentWidget());
            // The label moves to the new parent and is shown unless the edit was explicitly
            // hidden.
            if (!isHidden() || !testAttribute(Qt::WA_WState_ExplicitShowHide)) FEditLabel->show();
            PlaceLabel();
        }
        // The drop-down leaves a form the edit left (it goes to the new one when it opens).
        if (FGridConsulta && FGridConsulta->parentWidget() &&
            FGridConsulta->parentWidget() != CurrentForm()) {
            FGridConsulta->hide();
            // Parentless until OpenDropDown parents it to the new form.
            FGridConsulta->setParent(nullptr);
        }
    }
    return r;
}

} // namespace vz

/*
 * Edits extra filter conditions for a grid's data set through a dialog of stacked condition
 * panels. Each panel shows one row of the in-memory table m_tbColunas (connector, column caption,
 * operator code, typed value, field name). Panel edits go through writeCondition into the table,
 * and the table's Link sends every change back through refreshPanels. FormShow snapshots the table
 * into m_tbOri, and any close other than Accepted copies that snapshot back. Confirming validates
 * the rows, turns them into one filter expression, and appends it after the data set's own filter
 * behind the marker "AND (3=3)". A later confirmation finds that marker and replaces everything
 * after it.
 */
#include "components/grid/FmDBFilterDialog.h"

#include "components/grid/VZDBFilterDialog.h"
#include "components/grid/VZDBGrid.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TypedNumber.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditGuards.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace vz {

using data::DataSet;
using data::Field;
using data::FieldType;

namespace {

// Field names of the conditions table. The panels and the filter builder look each field up by
// these names.
const QString kCondicao = QStringLiteral("CONDICAO");
const QString kColuna = QStringLiteral("COLUNA");
const QString kOperador = QStringLiteral("OPERADOR");
const QString kValor = QStringLiteral("VALOR");
const QString kFieldName = QStringLiteral("FIELDNAME");

// Refusals shown by checkConditions, one per kind of wrong row.
const QString kMsgDataInvalida = QStringLiteral("Data inválida.");
const QString kMsgOperadorData = QStringLiteral("Operador inválido.\rOperadores \"Contém\", \"Não contém\", "
                                                "\"Começa com\" e \"Termina com\" inválidos para "
                                                "campos do tipo Data.");
const QString kMsgValorInvalido = QStringLiteral("Valor inválido.");
const QString kMsgOperadorNumero = QStringLiteral("Operador inválido.\rOperadores \"Contém\", \"Não "
                                                  "contém\", \"Começa com\" e \"Termina com\" inválidos para "
                                                  "campos Numéricos.");

// Geometry of the form and of one condition panel.
constexpr int kClientWidth = 576;
constexpr int kClientHeight = 192;
constexpr int kBottomHeight = 31;
constexpr int kPanelWidth = 559;
constexpr int kPanelHeight = 53;
// Width of COLUNA. A caption longer than this is stored cut to 30 characters, which
// columnItemIndex accounts for.
constexpr int kColunaSize = 30;

// Codes 2 to 5 are the LIKE captions of OperatorCaptions ("Contém" to "Termina com"), which
// checkConditions refuses for date and numeric fields.
bool isLikeOperator(int code)
{
    return code >= 2 && code <= 5;
}

// Pictures of the add and delete buttons.
QIcon signIcon(bool plus)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = plus ? QColor(0, 128, 0) : QColor(192, 0, 0);
    // A 3-pixel round-capped pen on a 16x16 transparent pixmap: a green plus for adding, a red
    // cross for deleting.
    p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
    if (plus) {
        p.drawLine(8, 3, 8, 13);
        p.drawLine(3, 8, 13, 8);
    } else {
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
    }
    return QIcon(pm);
}

} // namespace

// Follows TbColunas: the panels show its records.
class TFmDBFilterDialog::Link : public data::DataLink {
public:
    // Every data set notification redraws all panels. The m_updating guard in refreshPanels keeps
    // a redraw from starting inside another one.
    explicit Link(TFmDBFilterDialog* form) : m_form(form) {}
    void activeChanged(DataSet&) override { m_form->refreshPanels(); }
    void dataSetChanged(DataSet&) override { m_form->refreshPanels(); }
    void dataSetScrolled(DataSet&, int) override { m_form->refreshPanels(); }
    void recordChanged(DataSet&, Field*) override { m_form->refreshPanels(); }
    void editingChanged(DataSet&) override { m_form->refreshPanels(); }
    void rowInserted(DataSet&, int) override { m_form->refreshPanels(); }
    void rowRemoved(DataSet&, int) override { m_form->refreshPanels(); }
    void rowChanged(DataSet&, int) override { m_form->refreshPanels(); }
    void controlsEnabled(DataSet&) override { m_form->refreshPanels(); }

private:
    TFmDBFilterDialog* m_form;
};

// A caption's index is the code stored in OPERADOR. The order must match the cases 0 to 9 of
// RowExpression and the range in isLikeOperator.
const QStringList& TFmDBFilterDialog::OperatorCaptions()
{
    static const QStringList captions = {
        QStringLiteral("Igual"),          QStringLiteral("Diferente"),  QStringLiteral("Contém"),
        QStringLiteral("Não contém"),     QStringLiteral("Começa com"), QStringLiteral("Termina com"),
        QStringLiteral("Maior ou igual"), QStringLiteral("Maior"),      QStringLiteral("Menor ou igual"),
        QStringLiteral("Menor"),
    };
    return captions;
}

TFmDBFilterDialog::TFmDBFilterDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    // buildWidgets has to run before FormCreate, because FormCreate ends in refreshPanels, which
    // uses the panel widgets.
    setObjectName(QStringLiteral("FmDBFilterDialog"));
    // The values typed here filter the rows, also in SQL.
    ui::GuardTextForDatabase(this);
    setWindowTitle(QStringLiteral("Filtrar dados"));
    resize(kClientWidth, kClientHeight);
    buildWidgets();
    FormCreate();
}

TFmDBFilterDialog::~TFmDBFilterDialog()
{
    // The link detaches itself; the tables go after it.
    m_link.reset();
}

void TFmDBFilterDialog::buildWidgets()
{
    DBCtrlGrid1 = new QWidget(this);
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));

    for (int i = 0; i < MaxConditions; ++i) {
        TConditionPanel& p = m_panels[std::size_t(i)];
        p.Panel = new QWidget(DBCtrlGrid1);
        p.Panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        p.Panel->setAutoFillBackground(true);
        QPalette pal = p.Panel->palette();
        pal.setColor(QPalette::Window, Qt::white);
        p.Panel->setPalette(pal);
        // Panels stack without gaps at 53 pixels each, so panel 3 (i = 2) starts at y = 106.
        p.Panel->setGeometry(0, i * kPanelHeight, kPanelWidth, kPanelHeight);

        auto label = [&](const QString& text, int x) {
            auto* l = new QLabel(text, p.Panel);
            l->setGeometry(x, 4, 120, 14);
            return l;
        };
        p.LbCondicao = label(QStringLiteral("Condição"), 8);
        p.LbColuna = label(QStringLiteral("Coluna"), 65);
        p.LbOperador = label(QStringLiteral("Operador"), 224);
        p.LbValor = label(QStringLiteral("Valor"), 348);

        p.CbCondicao = new QComboBox(p.Panel);
        p.CbCondicao->setObjectName(QStringLiteral("CbCondicao"));
        p.CbCondicao->addItems({QStringLiteral("E"), QStringLiteral("Ou")});
        p.CbCondicao->setGeometry(8, 20, 51, 22);

        p.CbColuna = new QComboBox(p.Panel);
        p.CbColuna->setObjectName(QStringLiteral("CbColuna"));
        p.CbColuna->setGeometry(65, 20, 153, 22);

        p.CbOperador = new QComboBox(p.Panel);
        p.CbOperador->setObjectName(QStringLiteral("CbOperador"));
        p.CbOperador->addItems(OperatorCaptions());
        p.CbOperador->setGeometry(224, 20, 118, 22);

        p.EdValor = new QLineEdit(p.Panel);
        p.EdValor->setObjectName(QStringLiteral("EdValor"));
        p.EdValor->setMaxLength(100);
        p.EdValor->setGeometry(348, 20, 150, 22);

        p.Image1 = new QToolButton(p.Panel);
        p.Image1->setObjectName(QStringLiteral("Image1"));
        p.Image1->setIcon(signIcon(true));
        p.Image1->setAutoRaise(true);
        p.Image1->setCursor(Qt::PointingHandCursor);
        p.Image1->setToolTip(QStringLiteral("Adicionar condição"));
        p.Image1->setGeometry(506, 20, 22, 22);

        p.Image2 = new QToolButton(p.Panel);
        p.Image2->setObjectName(QStringLiteral("Image2"));
        p.Image2->setIcon(signIcon(false));
        p.Image2->setAutoRaise(true);
        p.Image2->setCursor(Qt::PointingHandCursor);
        p.Image2->setToolTip(QStringLiteral("Excluir condição"));
        p.Image2->setGeometry(530, 20, 22, 22);

        // These writes are dropped inside writeCondition while m_updating is set, so refreshPanels
        // filling the combos does not write back.
        connect(p.CbCondicao, &QComboBox::currentIndexChanged, this, [this, i](int) {
            writeCondition(i, kCondicao, m_panels[std::size_t(i)].CbCondicao->currentText());
        });
        // m_chosenColumn holds the picked index only for the length of this write.
        // TbColunasBeforePost then takes FIELDNAME from that exact column even when two columns
        // share a caption. It is reset to -1 so later posts look the column up instead.
        connect(p.CbColuna, &QComboBox::currentIndexChanged, this, [this, i](int idx) {
            if (m_updating) return;
            m_chosenColumn = idx;
            writeCondition(i, kColuna, m_panels[std::size_t(i)].CbColuna->currentText());
            m_chosenColumn = -1;
        });
        connect(p.CbOperador, &QComboBox::currentIndexChanged, this, [this, i](int) {
            writeCondition(i, kOperador, m_panels[std::size_t(i)].CbOperador->currentText());
        });
        // textEdited fires only for user edits, not for setText in refreshPanels, so redrawing a
        // panel never writes its value back.
        connect(p.EdValor, &QLineEdit::textEdited, this,
                [this, i](const QString& text) { writeCondition(i, kValor, text); });
        connect(p.Image1, &QToolButton::clicked, this, [this] { Image1Click(); });
        connect(p.Image2, &QToolButton::clicked, this, [this, i] { Image2Click(i); });
    }

    PnBotoes = new QWidget(this);
    PnBotoes->setObjectName(QStringLiteral("PnBotoes"));
    BitBtn2 = new QPushButton(PnBotoes);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    BitBtn2->setToolTip(QStringLiteral("Confirmar Consulta"));
    // With auto-default off, focusing a button does not make it the dialog's default, so Return in
    // a panel field does not press it.
    BitBtn2->setAutoDefault(false);
    BitBtn3 = new QPushButton(PnBotoes);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BitBtn3->setToolTip(QStringLiteral("Cancelar Consulta"));
    BitBtn3->setAutoDefault(false);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    layoutPanels();
}

void TFmDBFilterDialog::layoutPanels()
{
    const int w = width();
    const int h = height();
    // The buttons' strip takes the bottom 31 pixels and the panels take the rest. At 576x192, the
    // panels get 161 pixels, BitBtn3 sits at x = 540 and BitBtn2 at x = 504.
    DBCtrlGrid1->setGeometry(0, 0, w, std::max(0, h - kBottomHeight));
    PnBotoes->setGeometry(0, std::max(0, h - kBottomHeight), w, kBottomHeight);
    BitBtn3->setGeometry(w - 4 - 32, 3, 32, 25);
    BitBtn2->setGeometry(w - 4 - 32 - 4 - 32, 3, 32, 25);
}

void TFmDBFilterDialog::bindTable()
{
    // These must be set after createDataSet, because fieldByName needs the field to exist.
    m_tbColunas->beforeInsert = [this](DataSet& ds) { TbColunasBeforeInsert(ds); };
    m_tbColunas->afterInsert = [this](DataSet& ds) { TbColunasAfterInsert(ds); };
    m_tbColunas->beforePost = [this](DataSet& ds) { TbColunasBeforePost(ds); };
    m_tbColunas->afterDelete = [this](DataSet& ds) { TbColunasAfterDelete(ds); };
    Field* op = m_tbColunas->fieldByName(kOperador);
    // OPERADOR holds an integer code but shows and takes the operator caption. This is why the
    // panels can match its text against the operator combo's items.
    op->onGetText = [this](Field& f, QString& text, bool displayText) {
        TbColunasOPERADORGetText(f, text, displayText);
    };
    op->onSetText = [this](Field& f, const QString& text) { TbColunasOPERADORSetText(f, text); };
}

// ---- creation and showing ---------------------------------------------------------------------

void TFmDBFilterDialog::FormCreate()
{
    oListColumns.clear();
    // Order matters: fields are defined, the data set is created, and the handlers are bound. The
    // link is attached last, so the first refreshPanels sees a complete table.
    m_tbColunas = std::make_unique<data::MemTable>(QStringLiteral("TbColunas"));
    m_tbColunas->addFieldDef(kCondicao, FieldType::ftString, 2);
    m_tbColunas->addFieldDef(kColuna, FieldType::ftString, kColunaSize);
    m_tbColunas->addFieldDef(kOperador, FieldType::ftInteger);
    m_tbColunas->addFieldDef(kValor, FieldType::ftString, 100);
    m_tbColunas->addFieldDef(kFieldName, FieldType::ftString, 30);
    m_tbColunas->createDataSet();
    m_tbOri = std::make_unique<data::MemTable>(QStringLiteral("TbOri"));
    bindTable();
    m_link = std::make_unique<Link>(this);
    m_tbColunas->addDataLink(m_link.get());
    sFiltrosOriginais.clear();
    refreshPanels();
}

void TFmDBFilterDialog::FormShow()
{
    // Posts any pending edit first, so the snapshot taken for cancelling includes it.
    m_tbColunas->checkBrowseMode();
    m_tbOri->copyFrom(*m_tbColunas, true);
    // The column lists are built once per dialog and built again only after ClearColumnItems
    // empties m_columnItems. oListColumns and m_columnItems stay index-aligned, holding a field
    // name and a title for each column.
    if (m_columnItems.isEmpty()) {
        oListColumns.clear();
        TVZDBGrid* grid = oDBFilter ? oDBFilter->DBGrid() : nullptr;
        if (grid) {
            for (int i = 0; i < grid->ColumnCount(); ++i) {
                TVZColumn* c = grid->Column(i);
                // A masked field (a password) is never filtered on: "Iniciando com" would give it
                // away letter by letter.
                const data::Field* f = grid->DataSet() ? grid->DataSet()->findField(c->FieldName()) : nullptr;
                if (f && f->masked()) continue;
                oListColumns << c->FieldName();
                m_columnItems << c->TitleCaption();
            }
        }
        const bool was = m_updating;
        // Clearing and refilling the combos fires currentIndexChanged. With m_updating set, that
        // neither writes COLUNA nor redraws. The previous value is restored instead of being
        // cleared.
        m_updating = true;
        for (TConditionPanel& p : m_panels) {
            p.CbColuna->clear();
            p.CbColuna->addItems(m_columnItems);
        }
        m_updating = was;
    }
    if (m_tbColunas->active() && !m_tbColunas->isEmpty()) m_tbColunas->first();
    // Lays the panels out again (the control grid's resize).
    resize(width(), height() - 10);
    resize(width(), height() + 10);
    refreshPanels();
}

void TFmDBFilterDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system (such as un-minimising) and do not snapshot or
    // rebuild again. Only show() and exec() do.
    if (!event->spontaneous()) FormShow();
}

void TFmDBFilterDialog::ClearColumnItems()
{
    // Empties the captions, so the next FormShow reads the grid's columns again.
    m_columnItems.clear();
    const bool was = m_updating;
    m_updating = true;
    for (TConditionPanel& p : m_panels) p.CbColuna->clear();
    m_updating = was;
}

void TFmDBFilterDialog::FormResize() {}

void TFmDBFilterDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutPanels();
    FormResize();
}

void TFmDBFilterDialog::FormKeyPress(QKeyEvent* event)
{
    // For a dialog, close() rejects it, so done() brings the conditions back as for the cancel
    // button.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
    }
}

void TFmDBFilterDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) FormKeyPress(event);
    else QDialog::keyPressEvent(event);
}

void TFmDBFilterDialog::FormClose(int result)
{
    // Any result other than Accepted (the cancel button, Escape, the close box) restores the
    // snapshot taken in FormShow.
    if (result != QDialog::Accepted) restoreConditions();
}

void TFmDBFilterDialog::done(int result)
{
    FormClose(result);
    QDialog::done(result);
}

void TFmDBFilterDialog::restoreConditions()
{
    // Without a snapshot (FormShow never ran), the table is left as it is.
    if (!m_tbOri->active()) return;
    // m_restoring makes the insert, post and delete handlers step aside. The rows come back
    // exactly as saved, without the third-row deletion and without a forced "E" connector.
    m_restoring = true;
    try {
        // A pending insert or edit is dropped first, so emptying starts from browse state.
        if (m_tbColunas->state() == data::DataSetState::dsEdit ||
            m_tbColunas->state() == data::DataSetState::dsInsert)
            m_tbColunas->cancel();
        // Controls stay disabled while the rows are copied, so the link does not redraw once per
        // row. On failure they are enabled again and the exception goes on.
        m_tbColunas->disableControls();
        m_tbColunas->emptyDataSet();
        for (const data::Bookmark b : m_tbOri->viewSnapshot()) {
            std::vector<Value> row;
            for (int k = 0; k < m_tbOri->fieldCount(); ++k) row.push_back(m_tbOri->valueAt(b, k));
            m_tbColunas->appendRecord(row);
        }
        m_tbColunas->first();
        m_tbColunas->enableControls();
    } catch (...) {
        if (m_tbColunas->controlsDisabled()) m_tbColunas->enableControls();
        m_restoring = false;
        throw;
    }
    m_restoring = false;
}

// ---- the conditions --------------------------------------------------------------------------------

int TFmDBFilterDialog::VisiblePanelCount() const
{
    // The first panel shows even without conditions: editing it inserts the first one.
    if (!m_tbColunas || !m_tbColunas->active()) return 1;
    // With no rows this still gives 1. Otherwise it is the row count, capped at the number of
    // panels.
    return std::clamp(m_tbColunas->displayRowCount(), 1, int(MaxConditions));
}

int TFmDBFilterDialog::columnItemIndex(const QString& stored, const QString& fieldName) const
{
    // An empty caption selects nothing: index -1 leaves the combo blank.
    if (stored.isEmpty()) return -1;
    // COLUNA keeps 30 characters of a longer caption.
    auto matches = [&](int i) {
        return m_columnItems[i] == stored ||
               (stored.size() == kColunaSize && m_columnItems[i].startsWith(stored));
    };
    // The column of the condition's field, when its caption is the one stored (captions may repeat).
    const int own = fieldName.isEmpty() ? -1 : oListColumns.indexOf(fieldName);
    // For example, with two columns both titled "Data" for fields DT_A and DT_B, a row storing
    // DT_B picks DT_B's entry rather than the first match.
    if (own >= 0 && own < m_columnItems.size() && matches(own)) return own;
    for (int i = 0; i < m_columnItems.size(); ++i)
        if (matches(i)) return i;
    return -1;
}

void TFmDBFilterDialog::refreshPanels()
{
    // m_updating stays set for the whole pass, so the setCurrentIndex and setText calls below do
    // not write back through writeCondition.
    if (m_updating || !m_tbColunas) return;
    m_updating = true;
    DataSet& t = *m_tbColunas;
    const int n = VisiblePanelCount();
    const int iCond = t.fieldIndex(kCondicao), iCol = t.fieldIndex(kColuna), iOp = t.fieldIndex(kOperador),
              iVal = t.fieldIndex(kValor), iField = t.fieldIndex(kFieldName);
    for (int i = 0; i < MaxConditions; ++i) {
        TConditionPanel& p = m_panels[std::size_t(i)];
        if (i >= n) {
            p.Panel->hide();
            continue;
        }
        // Panel i always shows display row i, so deleting a row moves the rows below it up one
        // panel.
        const data::Bookmark b = t.displayBookmark(i);
        // A text with no matching item gives findText -1 and a blank combo.
        p.CbCondicao->setCurrentIndex(p.CbCondicao->findText(t.textAt(b, iCond, false)));
        p.CbColuna->setCurrentIndex(columnItemIndex(t.textAt(b, iCol, false), t.textAt(b, iField, false)));
        p.CbOperador->setCurrentIndex(p.CbOperador->findText(t.textAt(b, iOp, false)));
        const QString v = t.textAt(b, iVal, false);
        // Comparing first means the edit's own text is not set again, so the caret is not moved to
        // the end while the user types. Each keystroke posts and redraws this panel.
        if (p.EdValor->text() != v) p.EdValor->setText(v);
        p.Panel->show();
        DBCtrlGrid1PaintPanel(i);
    }
    m_updating = false;
}

void TFmDBFilterDialog::DBCtrlGrid1PaintPanel(int index)
{
    // The first condition's connector is never used.
    m_panels[std::size_t(index)].CbCondicao->setEnabled(index > 0);
}

void TFmDBFilterDialog::writeCondition(int panelIndex, const QString& fieldName, const QString& text)
{
    if (m_updating) return;
    DataSet& t = *m_tbColunas;
    // Panels past the last row ignore edits. The one exception is the first panel of an empty
    // table, whose edit() creates the first row.
    if (panelIndex >= t.displayRowCount() && !(panelIndex == 0 && t.isEmpty())) return;
    try {
        // The table cursor is moved to this panel's row before editing, because the handlers and
        // post work on the current row.
        if (t.displayCurrentRow() != panelIndex && !t.isEmpty()) t.gotoDisplayRow(panelIndex);
        if (t.state() == data::DataSetState::dsBrowse) t.edit();
        Field* f = t.fieldByName(fieldName);
        // OPERADOR goes through setText, so its onSetText turns the caption into the code. The
        // other fields take the text as is.
        if (fieldName == kOperador) f->setText(text);
        else f->setAsString(text);
        // Each change is posted at once. A rejected post leaves the table in browse, and the panel
        // is redrawn with the stored values.
        t.post();
    } catch (const EAbort&) {
        refreshPanels();
    } catch (const Exception& e) {
        if (t.state() != data::DataSetState::dsBrowse) t.cancel();
        refreshPanels();
        ui::Dialogs().error(windowTitle(), e.message(), this);
    }
}

void TFmDBFilterDialog::Image1Click()
{
    // Adds a row only while there are at most two, so this button gives at most three conditions.
    if (m_tbColunas->recordCount() > 2) return;
    m_tbColunas->append();
}

void TFmDBFilterDialog::Image2Click(int panelIndex)
{
    DataSet& t = *m_tbColunas;
    // Only a panel that shows a row moves the cursor. Otherwise the current row is the one
    // deleted.
    if (panelIndex >= 0 && panelIndex < t.displayRowCount() && t.displayCurrentRow() != panelIndex)
        t.gotoDisplayRow(panelIndex);
    // On an empty table, a pending insert is still deleted (dropped). With nothing to delete,
    // nothing happens.
    if (t.state() == data::DataSetState::dsInsert || !t.isEmpty()) t.deleteRecord();
}

void TFmDBFilterDialog::TbColunasBeforeInsert(DataSet& ds)
{
    if (m_restoring) return;
    // An insert while there are already three rows first deletes the current one, so the count
    // stays at three.
    if (ds.recordCount() > 2) ds.deleteRecord();
}

void TFmDBFilterDialog::TbColunasAfterInsert(DataSet& ds)
{
    if (m_restoring) return;
    // New rows start as "E" and code 0 ("Igual").
    ds.fieldByName(kCondicao)->setAsString(QStringLiteral("E"));
    ds.fieldByName(kOperador)->setAsInteger(0);
}

void TFmDBFilterDialog::TbColunasBeforePost(DataSet& ds)
{
    if (m_restoring) return;
    const QString coluna = ds.fieldByName(kColuna)->asString();
    if (coluna.isEmpty()) return;
    // FIELDNAME follows the caption. During a combo change it comes from the exact picked index;
    // otherwise from the stored caption and field name. An unknown caption leaves FIELDNAME as it
    // was.
    const int idx = m_chosenColumn >= 0 ? m_chosenColumn
                                        : columnItemIndex(coluna, ds.fieldByName(kFieldName)->asString());
    if (idx >= 0 && idx < oListColumns.size()) ds.fieldByName(kFieldName)->setAsString(oListColumns[idx]);
}

void TFmDBFilterDialog::TbColunasAfterDelete(DataSet& ds)
{
    if (m_restoring) return;
    // The row that becomes first after a delete gets "E" again. ConnectorText ignores the first
    // row's connector anyway.
    if (!ds.isEmpty() && ds.recNo() == 1) {
        ds.edit();
        ds.fieldByName(kCondicao)->setAsString(QStringLiteral("E"));
        ds.post();
    }
}

void TFmDBFilterDialog::TbColunasOPERADORGetText(Field& sender, QString& text, bool)
{
    // The caption of the code whose first digit the field holds.
    const QString s = sender.asString();
    text.clear();
    if (!s.isEmpty() && s[0].isDigit()) {
        // Only the first character counts: "7" gives "Maior". A null or non-numeric value gives an
        // empty text.
        const int code = s[0].digitValue();
        if (code >= 0 && code < OperatorCaptions().size()) text = OperatorCaptions()[code];
    }
}

void TFmDBFilterDialog::TbColunasOPERADORSetText(Field& sender, const QString& text)
{
    const int code = OperatorCaptions().indexOf(text);
    // A caption not in the list leaves the field unchanged.
    if (code >= 0) sender.setAsInteger(code);
}

// ---- confirming and cancelling -------------------------------------------------------------------

DataSet* TFmDBFilterDialog::gridDataSet() const
{
    return oDBFilter ? oDBFilter->DataSet() : nullptr;
}

QString TFmDBFilterDialog::ConnectorText() const
{
    // Reads the current row: the first row has no connector, "E" becomes AND, "Ou" becomes OR, and
    // anything else gives nothing.
    const DataSet& t = *m_tbColunas;
    if (t.recNo() == 1) return QString();
    const QString c = t.fieldByName(kCondicao)->asString();
    if (c == QLatin1String("E")) return QStringLiteral("AND");
    if (c == QLatin1String("Ou")) return QStringLiteral("OR");
    return QString();
}

QString TFmDBFilterDialog::UpperIfText(const QString& text) const
{
    DataSet* ds = gridDataSet();
    // Uses the current row's FIELDNAME. For text-like grid fields, both sides are wrapped in
    // UPPER, so the comparison ignores case.
    const Field* f = ds ? ds->findField(m_tbColunas->fieldByName(kFieldName)->asString()) : nullptr;
    if (!f) return text;
    switch (f->dataType()) {
    case FieldType::ftString:
    case FieldType::ftWideString:
    case FieldType::ftMemo:
    case FieldType::ftWideMemo:
    case FieldType::ftBlob:
    case FieldType::ftOraClob: return QStringLiteral("UPPER(") + text + QLatin1Char(')');
    default: return text;
    }
}

QString TFmDBFilterDialog::FilterValue() const
{
    const DataSet& t = *m_tbColunas;
    const QString typed = t.fieldByName(kValor)->asString();
    DataSet* ds = gridDataSet();
    const Field* f = ds ? ds->findField(t.fieldByName(kFieldName)->asString()) : nullptr;
    // Only integer and float fields have the typed value ungrouped. If ungrouping fails, the value
    // stays as typed.
    if (!f || !(data::isIntegerType(f->dataType()) || data::isFloatType(f->dataType()))) return typed;
    // "R$ 1.500,00" as the grid shows it goes in as "1500,00", read the same as when typed so.
    QString plain;
    return text::ungroupTypedNumber(typed, plain) ? plain : typed;
}

QString TFmDBFilterDialog::QuotedLiteral(const QString& text)
{
    // Doubles inner quotes: O'Neil becomes 'O''Neil'.
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString TFmDBFilterDialog::RowExpression() const
{
    const DataSet& t = *m_tbColunas;
    // Builds the current row's condition with a leading space. For example, a second row with
    // "Ou", text field NOME, code 4 and "Ana" becomes "OR (UPPER(NOME) LIKE UPPER('<escaped
    // Ana>%') ESCAPE '…')". The LIKE cases use the escaped value; the comparisons use it as typed.
    const QString value = FilterValue();
    const QString f = UpperIfText(t.fieldByName(kFieldName)->asString());
    auto v = [&](const QString& s) { return UpperIfText(QuotedLiteral(s)); };
    // The typed text is searched for as typed: its "%" and "_" are no wildcards.
    const QString pct = QStringLiteral("%"), literal = text::likeLiteral(value);
    const QString escape = QStringLiteral(" ESCAPE '") + QChar(text::kLikeEscape) + QStringLiteral("')");
    QString e;
    switch (t.fieldByName(kOperador)->asInteger()) {
    case 0: e = QStringLiteral(" (") + f + QStringLiteral(" = ") + v(value) + QLatin1Char(')'); break;
    case 1: e = QStringLiteral(" (") + f + QStringLiteral(" <> ") + v(value) + QLatin1Char(')'); break;
    case 2: e = QStringLiteral(" (") + f + QStringLiteral(" LIKE ") + v(pct + literal + pct) + escape; break;
    case 3:
        e = QStringLiteral(" (NOT ") + f + QStringLiteral(" LIKE ") + v(pct + literal + pct) + escape;
        break;
    case 4: e = QStringLiteral(" (") + f + QStringLiteral(" LIKE ") + v(literal + pct) + escape; break;
    case 5: e = QStringLiteral(" (") + f + QStringLiteral(" LIKE ") + v(pct + literal) + escape; break;
    case 6: e = QStringLiteral(" (") + f + QStringLiteral(" >= ") + v(value) + QLatin1Char(')'); break;
    case 7: e = QStringLiteral(" (") + f + QStringLiteral(" > ") + v(value) + QLatin1Char(')'); break;
    case 8: e = QStringLiteral(" (") + f + QStringLiteral(" <= ") + v(value) + QLatin1Char(')'); break;
    case 9: e = QStringLiteral(" (") + f + QStringLiteral(" < ") + v(value) + QLatin1Char(')'); break;
    // A code outside 0 to 9 gives only the connector.
    default: break;
    }
    return ConnectorText() + e;
}

QString TFmDBFilterDialog::JoinOrGroups(const QString& text)
{
    // Merges neighbouring OR conditions into one group. For " (A) AND (B) OR (C)" the result is "
    // (A) AND (B OR C)", so OR binds the rows next to it and AND separates groups. Text inside
    // quoted literals is left alone.
    static const QString from = QStringLiteral(") OR (");
    QString out;
    out.reserve(text.size());
    bool inQuote = false;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'')) {
            inQuote = !inQuote; // '' inside a literal toggles twice
        } else if (!inQuote && c == QLatin1Char(')') && QStringView(text).mid(i, from.size()) == from) {
            out += QStringLiteral(" OR ");
            i += from.size();
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

bool TFmDBFilterDialog::HasTopLevelOr(const QString& text)
{
    // Looks for the word OR at parenthesis depth 0, outside quotes, ignoring case. "A=1 or B=2" is
    // true, "(A=1 OR B=2)" is false, and "COLOR='x'" is false because the "OR" follows a letter.
    int depth = 0;
    bool inQuote = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'')) {
            inQuote = !inQuote;
        } else if (inQuote) {
            continue;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && i + 1 < n && c.toUpper() == QLatin1Char('O') &&
                   text[i + 1].toUpper() == QLatin1Char('R')) {
            const bool startOk =
                i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == QLatin1Char('_'));
            const bool endOk =
                i + 2 >= n || !(text[i + 2].isLetterOrNumber() || text[i + 2] == QLatin1Char('_'));
            if (startOk && endOk) return true;
        }
    }
    return false;
}

bool TFmDBFilterDialog::checkConditions(DataSet& ds)
{
    DataSet& t = *m_tbColunas;
    // Rows with no column, no operator, or a field the grid's data set does not have are skipped.
    // The first failing row shows its refusal and stops the check.
    for (const data::Bookmark b : t.viewSnapshot()) {
        const QString coluna = t.valueAt(b, t.fieldIndex(kColuna)).toString();
        const Value opValue = t.valueAt(b, t.fieldIndex(kOperador));
        if (coluna.isEmpty() || opValue.isNull()) continue;
        const int op = opValue.toInt();
        const Field* f = ds.findField(t.valueAt(b, t.fieldIndex(kFieldName)).toString());
        if (!f) continue;
        const QString value = t.valueAt(b, t.fieldIndex(kValor)).toString();
        QString message;
        switch (f->dataType()) {
        case FieldType::ftDate:
        case FieldType::ftDateTime: {
            QDate d;
            if (!text::tryStrToDate(value, d)) message = kMsgDataInvalida;
            else if (isLikeOperator(op)) message = kMsgOperadorData;
            break;
        }
        case FieldType::ftInteger:
        case FieldType::ftFloat:
        case FieldType::ftCurrency: {
            double n = 0;
            // Typed as the grid shows it ("1.500,00") or plain ("1500,5").
            if (!text::tryTypedToFloat(value, n)) message = kMsgValorInvalido;
            else if (isLikeOperator(op)) message = kMsgOperadorNumero;
            break;
        }
        default: break;
        }
        if (!message.isEmpty()) {
            ui::Dialogs().information(windowTitle(), message, this);
            return false;
        }
    }
    return true;
}

void TFmDBFilterDialog::BitBtn2Click()
{
    DataSet* ds = gridDataSet();
    if (!ds || !oDBFilter) return;
    DataSet& t = *m_tbColunas;
    try {
        // The pending edit is posted first. A silent abort keeps the dialog open; any other error
        // is shown.
        t.checkBrowseMode();
    } catch (const EAbort&) {
        return;
    } catch (const Exception& e) {
        ui::Dialogs().error(windowTitle(), e.message(), this);
        return;
    }
    if (!checkConditions(*ds)) return;

    // The data set's own filter: what comes before the marker of an earlier confirmation.
    const QString previousFilter = ds->filter();
    const bool previousFiltered = ds->filtered();
    // An empty own filter becomes "(1=1)", so the added conditions always have something to join
    // with AND.
    QString originais = previousFilter.trimmed().isEmpty() ? QStringLiteral("(1=1)") : previousFilter;
    const qsizetype marker = originais.indexOf(QLatin1String("AND (3=3)"));
    // For example, "STATUS='A' AND (3=3) AND (X = '1')" keeps only "STATUS='A' ", so confirming
    // again replaces the earlier conditions instead of piling them up.
    if (marker >= 0) originais.truncate(marker);
    // An own filter with OR at its top level is kept whole: the conditions added here apply to
    // every row it lets through.
    if (HasTopLevelOr(originais)) originais = QLatin1Char('(') + originais + QLatin1Char(')');

    QStringList campos;
    QString part;
    t.first();
    // Only rows with both a column and an operator count. Each one adds its field as "*FIELD*" to
    // campos and its condition to part.
    while (!t.eof()) {
        const QString coluna = t.fieldByName(kColuna)->asString();
        const bool hasOp = !t.fieldByName(kOperador)->isNull();
        if (!coluna.isEmpty() && hasOp) {
            campos << QLatin1Char('*') + t.fieldByName(kFieldName)->asString() + QLatin1Char('*');
            part += QLatin1Char(' ') + RowExpression();
        }
        t.next();
    }

    // Conditions joined by "Ou" become one group; the data set's own filter stays as it was.
    const bool added = !part.trimmed().isEmpty();
    const QString newFilter =
        added ? originais + QStringLiteral(" AND (3=3) AND ") + JoinOrGroups(part) : originais;
    try {
        // Filtering is switched off and the filter emptied before the new one is set, so the data
        // set never holds the old and new states mixed.
        ds->setFiltered(false);
        ds->setFilter(QString());
        ds->setFilter(newFilter);
        ds->setFiltered(true);
    } catch (const Exception& e) {
        // A value the data set cannot compare: everything stays as it was.
        try {
            // The earlier filter and filtered state are put back. A second failure is ignored, so
            // the first error is the one shown.
            ds->setFiltered(false);
            ds->setFilter(previousFilter);
            ds->setFiltered(previousFiltered);
        } catch (const Exception&) {
        }
        ui::Dialogs().error(windowTitle(),
                            QStringLiteral("Não foi possível aplicar o filtro.\r") + e.message(), this);
        return;
    }
    // These are stored only after the filter was applied. The columns text is replaced only when
    // conditions were added.
    sFiltrosOriginais = originais;
    oDBFilter->setCampos(campos);
    if (added) oDBFilter->setColunas(newFilter);
    // The cursor ends on the first row the new filter lets through.
    ds->next();
    ds->first();
    accept();
}

void TFmDBFilterDialog::BitBtn3Click()
{
    reject(); // done() brings the conditions back
}

} // namespace vz

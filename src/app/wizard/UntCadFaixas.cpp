/*
 * Edits the quantity bands in a fixed-size dialog: a grid over the in-memory table CDSFaixas, with
 * a number, a minimum and a maximum per band. The constructor builds table and grid and loads the
 * rows from the data module's VZQFaixas; showEvent then sizes the columns. Linhas turns the rows
 * into TFaixa values and ValidaFaixas checks them; Gravar writes them all through RegravaFaixas,
 * while Excluir writes the remaining bands before removing the row. FocaFaixa puts the cursor on
 * the band and field a refusal names.
 */
#include "UntCadFaixas.h"

#include "app/AppServices.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace vz::app {

namespace {

// Built once from the UTF-8 title and used for the window and every message box.
const QString kTitulo = QString::fromUtf8(TFmCadFaixas::Titulo);

} // namespace

TFmCadFaixas::TFmCadFaixas(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FmCadFaixas"));
    setWindowTitle(kTitulo);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(280, 302);
    using data::FieldType;
    CDSFaixas.setName(QStringLiteral("CDSFaixas"));
    for (const char* n : {"NRFAIXA", "QTDMINIMA", "QTDMAXIMA"})
        CDSFaixas.addFieldDef(QLatin1String(n), FieldType::ftInteger);
    CDSFaixas.createDataSet();
    // Each new row gets its number from CDSFaixasNewRecord, which is why the number column is
    // read-only.
    CDSFaixas.onNewRecord = [this](data::DataSet&) { CDSFaixasNewRecord(); };

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(6, 6, 6, 6);
    VZDBGrid = new TVZDBGrid(this);
    VZDBGrid->setObjectName(QStringLiteral("VZDBGrid"));
    VZDBGrid->setTituloAutomatico(false);
    TVZColumn* nr = VZDBGrid->AddColumn(QStringLiteral("NRFAIXA"), QStringLiteral("Nr. Faixa"));
    nr->setReadOnly(true);
    nr->setColor(text::clBtnFace);
    VZDBGrid->AddColumn(QStringLiteral("QTDMINIMA"), QStringLiteral("Qtde. Mínima"));
    VZDBGrid->AddColumn(QStringLiteral("QTDMAXIMA"), QStringLiteral("Qtde. Máxima"));
    VZDBGrid->setDataSet(&CDSFaixas);
    raiz->addWidget(VZDBGrid, 1);
    auto* botoes = new QHBoxLayout;
    auto botao = [&](const char* texto, const char* nome) {
        auto* b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QLatin1String(nome));
        // With autoDefault off a focused button doesn't become the default, so Enter while editing
        // the grid presses none of them.
        b->setAutoDefault(false);
        botoes->addWidget(b);
        return b;
    };
    btnConfirmar = botao("Gravar", "btnConfirmar");
    btnExcluir = botao("Excluir", "btnExcluir");
    btnFechar = botao("Fechar", "btnFechar");
    raiz->addLayout(botoes);
    connect(btnConfirmar, &QPushButton::clicked, this,
            [this] { GuardedCall([this] { btnConfirmarClick(); }); });
    connect(btnExcluir, &QPushButton::clicked, this, [this] { GuardedCall([this] { btnExcluirClick(); }); });
    connect(btnFechar, &QPushButton::clicked, this, [this] { GuardedCall([this] { btnFecharClick(); }); });
    // The rows are loaded here, once, when the dialog is made, not each time it is shown.
    FormShow();
}

TFmCadFaixas::~TFmCadFaixas()
{
    // The callback captures this, and CDSFaixas is destroyed only after this body runs, so it is
    // cleared first.
    CDSFaixas.onNewRecord = nullptr;
}

void TFmCadFaixas::FormShow()
{
    TDMConfig& dm = DM();
    CDSFaixas.emptyDataSet();
    // The query is read only when closed; an open one is walked again from its first row.
    if (!dm.VZQFaixas.active()) dm.SelectVZQFaixas();
    TVZQuery& q = dm.VZQFaixas;
    for (q.first(); !q.eof(); q.next())
        CDSFaixas.appendRecord({Value(q.fieldByName(QStringLiteral("FAIX_NRFAIXA"))->asInteger()),
                                Value(q.fieldByName(QStringLiteral("FAIX_QTDMINIMA"))->asInteger()),
                                Value(q.fieldByName(QStringLiteral("FAIX_QTDMAXIMA"))->asInteger())});
    // Rows are shown ordered by band number, whatever order the query gave.
    CDSFaixas.setIndexFieldNames(QStringLiteral("NRFAIXA"));
    CDSFaixas.first();
    VZDBGrid->setFocus();
}

void TFmCadFaixas::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Widths are set after the show, when the grid has its real size.
    AjustaColunas();
}

void TFmCadFaixas::AjustaColunas()
{
    // Activating the layout gives the grid its final width before it is read.
    if (layout()) layout()->activate();
    const int barra = VZDBGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, VZDBGrid);
    const int indicador = VZDBGrid->verticalHeader()->isVisible() ? VZDBGrid->verticalHeader()->width() : 0;
    // Example: a grid 268 wide with a 1-pixel frame, no row header and a 17-pixel scroll bar
    // leaves 268 − 2 − 0 − 17 = 249; if the title measures 52, nr = min(64, 83) = 64, the minimum
    // gets (249 − 64) / 2 = 92 and the maximum the remaining 93. Room for the scroll bar is kept
    // whether or not it shows.
    const int livre = VZDBGrid->width() - 2 * VZDBGrid->frameWidth() - indicador - barra;
    const QFontMetrics fm(VZDBGrid->horizontalHeader()->font());
    // The number needs little room; the two quantities share the rest.
    const int nr = std::min(fm.horizontalAdvance(QStringLiteral("Nr. Faixa")) + 12, livre / 3);
    const int minima = (livre - nr) / 2;
    VZDBGrid->GetColumn(QStringLiteral("NRFAIXA"))->setWidth(nr);
    VZDBGrid->GetColumn(QStringLiteral("QTDMINIMA"))->setWidth(minima);
    VZDBGrid->GetColumn(QStringLiteral("QTDMAXIMA"))->setWidth(livre - nr - minima);
}

void TFmCadFaixas::CDSFaixasNewRecord()
{
    // Numbers are never reused: a gap left by a deletion stays.
    int maior = 0;
    // A clone walks the rows so the cursor on the new row stays put. Example: bands 1, 2 and 4
    // give 5; an empty table gives 1.
    data::MemTable c;
    c.cloneCursor(CDSFaixas);
    for (c.first(); !c.eof(); c.next())
        maior = std::max(maior, int(c.fieldByName(QStringLiteral("NRFAIXA"))->asInteger()));
    CDSFaixas.fieldByName(QStringLiteral("NRFAIXA"))->setAsInteger(maior + 1);
}

QList<TDMConfig::TFaixa> TFmCadFaixas::Linhas()
{
    QList<TDMConfig::TFaixa> out;
    data::MemTable c;
    c.cloneCursor(CDSFaixas);
    // The index is set on the clone, so callers get bands in number order.
    c.setIndexFieldNames(QStringLiteral("NRFAIXA"));
    for (c.first(); !c.eof(); c.next()) {
        // A row with both quantities blank is left out, so an empty new row is neither checked nor
        // saved; one blank quantity keeps the row.
        if (c.fieldByName(QStringLiteral("QTDMINIMA"))->isNull() &&
            c.fieldByName(QStringLiteral("QTDMAXIMA"))->isNull())
            continue;
        out << TDMConfig::TFaixa{int(c.fieldByName(QStringLiteral("NRFAIXA"))->asInteger()),
                                 int(c.fieldByName(QStringLiteral("QTDMINIMA"))->asInteger()),
                                 int(c.fieldByName(QStringLiteral("QTDMAXIMA"))->asInteger())};
    }
    return out;
}

void TFmCadFaixas::FocaFaixa(int nr, const QString& campo)
{
    // An unknown number leaves the cursor and focus unchanged.
    if (!CDSFaixas.locate(QStringLiteral("NRFAIXA"), Value(nr))) return;
    const int coluna = VZDBGrid->ModelColumnOf(VZDBGrid->GetColumn(campo));
    const QModelIndex atual = VZDBGrid->currentIndex();
    // The row stays the one locate chose; only the column changes to the field named.
    if (coluna >= 0 && atual.isValid()) VZDBGrid->setCurrentIndex(atual.siblingAtColumn(coluna));
    VZDBGrid->setFocus(Qt::OtherFocusReason);
}

bool TFmCadFaixas::ValidaFaixas(int excluida)
{
    // excluida drops the band about to be deleted, so the rest is checked as it would be written.
    QList<TDMConfig::TFaixa> faixas = Linhas();
    faixas.erase(
        std::remove_if(faixas.begin(), faixas.end(), [&](const auto& f) { return f.nr == excluida; }),
        faixas.end());
    const QString minima = QStringLiteral("QTDMINIMA"), maxima = QStringLiteral("QTDMAXIMA");
    const auto recusa = [&](int nr, const QString& campo, const QString& texto) {
        ui::Dialogs().information(kTitulo, texto, this);
        FocaFaixa(nr, campo);
        return false;
    };
    // Also refused when the only band with a quantity is the one being excluded.
    if (faixas.isEmpty()) {
        ui::Dialogs().information(kTitulo, QStringLiteral("Informe pelo menos uma faixa."), this);
        VZDBGrid->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Each band alone: minimum zero or more, maximum above zero, minimum not above maximum; the
    // first failure is reported and focused.
    for (const TDMConfig::TFaixa& f : faixas) {
        if (f.minima < 0)
            return recusa(f.nr, minima,
                          QStringLiteral("Faixa %1: a quantidade mínima (%2) não pode ser negativa.")
                              .arg(f.nr)
                              .arg(f.minima));
        if (f.maxima <= 0)
            return recusa(f.nr, maxima,
                          QStringLiteral("Faixa %1: a quantidade máxima (%2) deve ser maior que zero.")
                              .arg(f.nr)
                              .arg(f.maxima));
        if (f.minima > f.maxima)
            return recusa(f.nr, minima,
                          QStringLiteral("Faixa %1: a quantidade mínima (%2) é maior que a máxima (%3).")
                              .arg(f.nr)
                              .arg(f.minima)
                              .arg(f.maxima));
    }
    // Sorted by minimum, bands are disjoint when each starts above the end of the one before, so
    // adjacent pairs suffice. Example: 0–10 and 10–20 are refused (10 is in both), 0–10 and 11–20
    // pass, and a gap such as 0–10 and 15–20 is allowed. For 0–100 with 10–20 inside it the
    // message names 10 to 20, the smaller maximum.
    std::sort(faixas.begin(), faixas.end(), [](const auto& a, const auto& b) { return a.minima < b.minima; });
    for (int i = 1; i < faixas.size(); ++i) {
        const TDMConfig::TFaixa& a = faixas[i - 1];
        const TDMConfig::TFaixa& b = faixas[i];
        if (b.minima <= a.maxima)
            return recusa(
                b.nr, minima,
                QStringLiteral("As faixas %1 (de %2 até %3) e %4 (de %5 até %6) se sobrepõem: de %5 "
                               "até %7 a quantidade estaria nas duas.")
                    .arg(a.nr)
                    .arg(a.minima)
                    .arg(a.maxima)
                    .arg(b.nr)
                    .arg(b.minima)
                    .arg(b.maxima)
                    .arg(std::min(a.maxima, b.maxima)));
    }
    return true;
}

void TFmCadFaixas::btnConfirmarClick()
{
    // Posts an edit still open in the grid, so Linhas and the check see it.
    CDSFaixas.checkBrowseMode();
    if (!ValidaFaixas()) return;
    // Every band with a quantity is written, then the dialog closes accepted.
    DM().RegravaFaixas(Linhas(), true);
    ModalResultConfirmar = QDialog::Accepted;
    done(QDialog::Accepted);
}

void TFmCadFaixas::btnExcluirClick()
{
    CDSFaixas.checkBrowseMode();
    if (ui::Dialogs().messageBox(this, kTitulo, QStringLiteral("Confirma a Exclusão?"), ui::DlgIcon::Question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // The last row can't be removed; a table with no rows does nothing.
    if (CDSFaixas.recordCount() == 1) {
        ui::Dialogs().information(
            kTitulo, QStringLiteral("Eliminação Cancelada. Pelo menos deve ter uma  faixa cadastrada"), this);
        return;
    }
    if (CDSFaixas.isEmpty()) return;
    // The band removed is the one on the grid's current row.
    const int nr = int(CDSFaixas.fieldByName(QStringLiteral("NRFAIXA"))->asInteger());
    // The bands left are written at once: they must be whole too.
    if (!ValidaFaixas(nr)) return;
    QList<TDMConfig::TFaixa> resto = Linhas();
    resto.erase(std::remove_if(resto.begin(), resto.end(), [&](const auto& f) { return f.nr == nr; }),
                resto.end());
    // The database first, in one unit of work: a failure leaves the bands and the list as they were.
    DM().RegravaFaixas(resto, false);
    CDSFaixas.deleteRecord();
}

void TFmCadFaixas::btnFecharClick()
{
    // Closing by this button leaves ModalResultConfirmar at zero, unlike Gravar.
    ModalResultConfirmar = 0;
    done(QDialog::Rejected);
}

} // namespace vz::app

/*
 * Runs the representatives step of the configuration wizard: header inputs and a grid of
 * representatives that can be ticked, then checked and saved. FormShow sets the inputs' state from
 * the viewing or changing mode, reads candidates, saved rows and companies through the TDMConfig
 * data module, and fills CDSRepres through CarregaRepresentantes. Changing the company closes
 * CDSRepres so the refill gets past the early return that otherwise keeps an earlier visit's
 * ticks. ValidatePage checks pending edits, the header, the step and the active state of the
 * ticked representatives before GravaCfgRepres writes the ticks.
 */
#include "UntCadConfigRep.h"

#include "app/AppServices.h"
#include "app/FormRegistry.h"
#include "datamodule/UntDMConfig.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QSet>

namespace vz::app {

TFmCadConfigRep::TFmCadConfigRep(QWidget* parent) : TFmPadraoGrid(parent)
{
    setName(QStringLiteral("FmCadConfigRep"));
    setCaption(QStringLiteral("Representantes da Configuração"));
    // CarregaRepresentantes writes each row as tick, code, name, so the two field definitions
    // below must follow the field CriaSelecao adds and keep this order.
    CriaSelecao(CDSRepres, QStringLiteral("CDSRepres"));
    CDSRepres.addFieldDef(QStringLiteral("CODREP"), data::FieldType::ftString, 5).displayLabel =
        QStringLiteral("Código");
    CDSRepres.addFieldDef(QStringLiteral("NOMREP"), data::FieldType::ftString, 100).displayLabel =
        QStringLiteral("Razão Social/Nome");
    ColunaSelecao();
    // Code and name can't be edited in the grid; their values come only from
    // CarregaRepresentantes.
    DBGPadrao->AddColumn(QStringLiteral("CODREP"), QStringLiteral("Código"))->setReadOnly(true);
    TVZColumn* nome = DBGPadrao->AddColumn(QStringLiteral("NOMREP"), QStringLiteral("Razão Social/Nome"));
    nome->setReadOnly(true);
    nome->setWidth(420);
    DBGPadrao->setDataSet(&CDSRepres);
    // Picking a company in the combo reloads the representative list for it through
    // DBLCBNomeEmpresaCloseUp.
    connect(DBLCBNomeEmpresa, &QComboBox::activated, this,
            [this] { GuardedCall([this] { DBLCBNomeEmpresaCloseUp(); }); });
    OnShow = [this](QObject* s) { FormShow(s); };
}

void TFmCadConfigRep::FormShow(QObject*)
{
    TDMConfig& dm = DM();
    TFmPadrao::FormShow(this);
    // Viewing locks the grid and the three header inputs; changing turns only the item-type choice
    // back on, and other modes leave the inputs as TFmPadrao::FormShow set them.
    const bool visualiza = Visualizando();
    DBGPadrao->setReadOnly(visualiza);
    if (visualiza) {
        Habilita(DBEDDESCRICAO, false);
        Habilita(DBLCBNomeEmpresa, false);
        Habilita(DBRGTipoItem, false);
    } else if (Alterando()) {
        Habilita(DBRGTipoItem, true);
    }
    // The candidate list is read on every show, but CarregaRepresentantes uses it only while
    // CDSRepres is closed.
    dm.SelectVZQRepres();
    // The saved rows are read with the grid (a grid kept from an earlier visit keeps its reading).
    const Value codigo = CodigoConfig();
    if (!codigo.isNull() && !CDSRepres.active()) dm.SelectVZQCfgRepres(int(codigo.toInt64()));
    PrepareConfigRecord();
    dm.SelectVZQEmpresas();
    CarregaRepresentantes();
    // While viewing the description is disabled, so the focus is left where it was.
    if (DBEDDESCRICAO->isEnabled() && DBEDDESCRICAO->isVisible())
        DBEDDESCRICAO->setFocus(Qt::OtherFocusReason);
}

void TFmCadConfigRep::CarregaRepresentantes()
{
    if (CDSRepres.active()) return; // the ticks of an earlier visit stay
    TDMConfig& dm = DM();
    const bool visualiza = Visualizando();
    // Reads the saved rows only when FormShow did not; with a null code they stay unread and every
    // row is loaded unticked.
    if (!dm.VZQCfgRepres.active()) {
        const Value codigo = CodigoConfig();
        if (!codigo.isNull()) dm.SelectVZQCfgRepres(int(codigo.toInt64()));
    }
    QSet<QString> salvos;
    if (dm.VZQCfgRepres.active()) {
        data::Field* f = dm.VZQCfgRepres.fieldByName(QStringLiteral("CODREP"));
        for (dm.VZQCfgRepres.first(); !dm.VZQCfgRepres.eof(); dm.VZQCfgRepres.next())
            salvos.insert(f->asString());
    }
    // Active representatives of the configuration database (REPRESEN.IDATIVO), or, when viewing,
    // the ERP names of the codes.
    QSet<QString> ativos;
    QHash<QString, QString> nomesERP;
    {
        // The non-viewing query renames IDATIVO to NOME so both queries offer the same two fields
        // and one loop reads either.
        TVZQuery q;
        if (visualiza) {
            q.setDatabase(&dm.VZDtERP);
            q.sql().add(QStringLiteral("SELECT CODREP, NOME FROM ") + dm.DBLocal(QStringLiteral("REPRESEN")));
        } else {
            q.setDatabase(&dm.VZDtConfig);
            q.sql().add(QStringLiteral("SELECT CODREP, IDATIVO AS NOME FROM REPRESEN WHERE IDATIVO = 'S'"));
        }
        q.Open();
        data::Field* c = q.fieldByName(QStringLiteral("CODREP"));
        data::Field* n = q.fieldByName(QStringLiteral("NOME"));
        for (q.first(); !q.eof(); q.next()) {
            if (visualiza) nomesERP.insert(c->asString(), n->asString());
            else ativos.insert(c->asString());
        }
    }
    // Candidates are walked by name and the index is cleared afterwards. Example: saved {001},
    // active {001, 002}, candidates Ana 001, Bia 002, Caio 004 give S/001/Ana and N/002/Bia; 004
    // is dropped as not active. When viewing every candidate stays and takes its ERP name, empty
    // for a code the ERP lacks.
    TVZQuery& cand = dm.VZQRepres;
    cand.setIndexFieldNames(QStringLiteral("NOME"));
    // The full candidate count is only an upper bound, since inactive candidates are skipped.
    CDSRepres.iniciaCarga(std::size_t(cand.recordCount()));
    data::Field* codrep = cand.fieldByName(QStringLiteral("CODREP"));
    data::Field* nome = cand.fieldByName(QStringLiteral("NOME"));
    for (cand.first(); !cand.eof(); cand.next()) {
        const QString cod = codrep->asString();
        if (!visualiza && !ativos.contains(cod)) continue;
        const QString nm = visualiza ? nomesERP.value(cod) : nome->asString();
        CDSRepres.carrega(
            {Value(salvos.contains(cod) ? QStringLiteral("S") : QStringLiteral("N")), Value(cod), Value(nm)});
    }
    cand.setIndexFieldNames(QString());
    CDSRepres.concluiCarga();
}

void TFmCadConfigRep::DBLCBNomeEmpresaCloseUp()
{
    TDMConfig& dm = DM();
    // The company comes from the header record the combo edits. Closing CDSRepres makes
    // CarregaRepresentantes refill; the ticks come back from the saved rows, so ticks not yet
    // saved are lost.
    dm.setEmpresaPat(dm.VZQCadConfig.fieldByName(QStringLiteral("CONF_EMPPAT"))->asString());
    CDSRepres.close();
    dm.SelectVZQRepres();
    CarregaRepresentantes();
}

bool TFmCadConfigRep::ValidatePage()
{
    // Each check stops at the first failure; viewing returns before the active check and the
    // write, so nothing is saved.
    if (!GravaPendentes()) return false;
    if (!CheckConfigHeader()) return false;
    if (!ValidateStep(CDSRepres, QStringLiteral(" Representante"))) return false;
    if (Visualizando()) return true;
    if (!RepresentantesAtivos()) return false;
    TDMConfig& dm = DM();
    if (!dm.GravaCfgRepres(CDSRepres)) return false;
    if (dm.OpcaoSel() == coNova) dm.setOpcaoSel(coAltera);
    return true;
}

bool TFmCadConfigRep::CheckConfigHeader()
{
    TVZQuery& cad = DM().VZQCadConfig;
    // Only the first empty field is reported, in the order description, company, item type; the
    // item type is tested without trimming.
    auto campo = [&](const char* nome) { return cad.fieldByName(QLatin1String(nome))->asString(); };
    const char* erro = nullptr;
    QWidget* foco = nullptr;
    if (campo("CONF_DESCRICAO").trimmed().isEmpty()) {
        erro = "Descrição da configuração inválida. Impossível Continuar.";
        foco = DBEDDESCRICAO;
    } else if (campo("CONF_EMPPAT").trimmed().isEmpty()) {
        erro = "Empresa inválida. Impossível Continuar.";
        foco = DBLCBNomeEmpresa;
    } else if (campo("CONF_IDTPITEM").isEmpty()) {
        erro = "Tipo do Item inválido. Impossível Continuar.";
        foco = rgTipoItem->button(0);
    }
    if (!erro) return true;
    Informa(QString::fromUtf8(erro));
    // While viewing these inputs are disabled, so the focus stays where it was.
    if (foco && foco->isEnabled()) foco->setFocus(Qt::OtherFocusReason);
    return false;
}

bool TFmCadConfigRep::RepresentantesAtivos()
{
    TDMConfig& dm = DM();
    TVZQuery ativos;
    ativos.setDatabase(&dm.VZDtConfig);
    // The active codes come from the SQL lines SelectVZQCfgRepresAtivo returns, run on the
    // configuration database.
    for (const QString& l : dm.SelectVZQCfgRepresAtivo()) ativos.sql().add(l);
    ativos.Open();
    QSet<QString> codigos;
    data::Field* cod = ativos.fieldByName(QStringLiteral("CODREP"));
    for (ativos.first(); !ativos.eof(); ativos.next()) codigos.insert(cod->asString());
    ativos.close();
    data::MemTable marcados;
    // The filter for ticked rows is set on the clone; CDSRepres itself is moved only by locate
    // when a row fails.
    marcados.cloneCursor(CDSRepres, false, true);
    marcados.setFiltered(false);
    marcados.setFilter(QStringLiteral("IDSELECIONADO = 'S'"));
    marcados.setFiltered(true);
    for (marcados.first(); !marcados.eof(); marcados.next()) {
        const QString codrep = marcados.fieldByName(QStringLiteral("CODREP"))->asString();
        // The first ticked code missing from the active set stops the check; later ones are not
        // reported.
        if (codigos.contains(codrep)) continue;
        Informa(QStringLiteral("Representante : ") + codrep + QStringLiteral(" - ") +
                marcados.fieldByName(QStringLiteral("NOMREP"))->asString() + QStringLiteral("\r") +
                QStringLiteral("Não está Ativo! Operação Cancelada!"));
        // On that representative's row.
        CDSRepres.locate(QStringLiteral("CODREP"), Value(codrep));
        DBGPadrao->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void RegisterUntCadConfigRep()
{
    // Registered under its class name so the form can be created from that name.
    RegisterFormClass<TFmCadConfigRep>(QStringLiteral("TFmCadConfigRep"));
}

} // namespace vz::app

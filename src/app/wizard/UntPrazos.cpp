#include "UntPrazos.h"

#include "app/FormRegistry.h"
#include "datamodule/UntDMConfig.h"

#include <QGroupBox>
#include <QSet>

namespace vz::app {

TFmPrazos::TFmPrazos(QWidget* parent) : TFmPadraoGrid(parent)
{
    // The name the wizard's lookup never finds ("FmPrazos" is sought): a new form at every visit.
    setName(QStringLiteral("fmPrazos"));
    setCaption(QStringLiteral("fmPrazos"));
    CriaSelecao(CDSPrazos, QStringLiteral("CDSPrazos"));
    using data::FieldType;
    CDSPrazos.addFieldDef(QStringLiteral("CODIGO"), FieldType::ftString, 4);
    CDSPrazos.addFieldDef(QStringLiteral("DESCRICAO"), FieldType::ftString, 50);
    CDSPrazos.addFieldDef(QStringLiteral("DT_INICIO"), FieldType::ftDate);
    CDSPrazos.addFieldDef(QStringLiteral("DT_FIM"), FieldType::ftDate);
    ColunaSelecao();
    DBGPadrao->AddColumn(QStringLiteral("CODIGO"), QStringLiteral("Código"))->setReadOnly(true);
    TVZColumn* d = DBGPadrao->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"));
    d->setReadOnly(true);
    d->setWidth(380);
    DBGPadrao->AddColumn(QStringLiteral("DT_INICIO"), QStringLiteral("Data Início"))->setReadOnly(true);
    DBGPadrao->AddColumn(QStringLiteral("DT_FIM"), QStringLiteral("Data Fim"))->setReadOnly(true);
    DBGPadrao->setDataSet(&CDSPrazos);
    OnShow = [this](QObject* s) { FormShow(s); };
}

void TFmPrazos::FormShow(QObject*)
{
    TDMConfig& dm = *DMConfig;
    TFmPadrao::FormShow(this);
    DBGPadrao->setReadOnly(Visualizando());
    if (Visualizando()) Habilita(DBRGTipoItem, false);
    else if (Alterando()) DesabilitaCabecalho();
    dm.SelectVZPrazos();
    const Value codigo = CodigoConfig();
    if (!codigo.isNull()) dm.SelectVZQCfgPrazos(int(codigo.toInt64()));
    CarregaPrazos();
}

void TFmPrazos::CarregaPrazos()
{
    if (CDSPrazos.active()) return;
    TDMConfig& dm = *DMConfig;
    if (!dm.VZQCfgPrazos.active()) {
        const Value codigo = CodigoConfig();
        if (!codigo.isNull()) dm.SelectVZQCfgPrazos(int(codigo.toInt64()));
    }
    QSet<QString> salvos;
    if (dm.VZQCfgPrazos.active()) {
        data::Field* f = dm.VZQCfgPrazos.fieldByName(QStringLiteral("TABP_PRAZO"));
        for (dm.VZQCfgPrazos.first(); !dm.VZQCfgPrazos.eof(); dm.VZQCfgPrazos.next())
            salvos.insert(f->asString());
    }
    // Nothing saved yet: every period is ticked.
    const bool todos = salvos.isEmpty();
    TVZQuery& cand = dm.VZQPrazos;
    CDSPrazos.iniciaCarga(std::size_t(cand.recordCount()));
    data::Field* prazo = cand.fieldByName(QStringLiteral("PRAZO"));
    data::Field* desc = cand.fieldByName(QStringLiteral("DESCRICAO"));
    data::Field* ini = cand.fieldByName(QStringLiteral("DT_INICIO"));
    data::Field* fim = cand.fieldByName(QStringLiteral("DT_FIM"));
    auto data = [](data::Field* f) { return f->isNull() ? Value() : Value(f->asDateTime()); };
    for (cand.first(); !cand.eof(); cand.next()) {
        const QString cod = prazo->asString();
        CDSPrazos.carrega({Value(todos || salvos.contains(cod) ? QStringLiteral("S") : QStringLiteral("N")),
                           Value(cod), Value(desc->asString()), data(ini), data(fim)});
    }
    CDSPrazos.setIndexFieldNames(QStringLiteral("CODIGO"));
    CDSPrazos.concluiCarga();
}

bool TFmPrazos::ValidatePage()
{
    if (!ValidateStep(CDSPrazos, QStringLiteral(" Prazo"))) return false;
    return Visualizando() || DM().GravaCfgPrazos(CDSPrazos);
}

void RegisterUntPrazos()
{
    RegisterFormClass<TFmPrazos>(QStringLiteral("TFmPrazos"));
}

} // namespace vz::app

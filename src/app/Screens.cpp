#include "Screens.h"

#include "AppServices.h"
#include "DMConfigTelas.h"
#include "FormRegistry.h"
#include "parametros/UntParametros.h"
#include "pedidos/untEnvioPedERP.h"
#include "pedtextos/untPedTextos.h"
#include "reports/editor/UGeraRel.h"
#include "reports/runner/URelatorio.h"
#include "reports/viewer/SReport.h"
#include "reports/viewer/TelaRelatorio.h"
#include "representantes/UntRepresentante.h"
#include "wizard/UntCadConfigRep.h"
#include "wizard/UntColecao.h"
#include "wizard/UntCondicao.h"
#include "wizard/UntConfigInicial.h"
#include "wizard/UntCotas.h"
#include "wizard/UntItEsgotados.h"
#include "wizard/UntLiberacao.h"
#include "wizard/UntPrazos.h"
#include "wizard/UntPrincipal.h"
#include "wizard/UntTabPreco.h"

#include <QStringList>

namespace vz::app {

namespace {
// Names registered by RegisterScreens, in registration order.
QStringList& registered()
{
    static QStringList names;
    return names;
}

void track(const QStringList& before)
{
    for (const QString& n : RegisteredClasses())
        if (!before.contains(n) && !registered().contains(n)) registered() << n;
}
} // namespace

void RegisterScreens()
{
    const QStringList before = RegisteredClasses();
    // In unit order. Each screen's unit adds its call here when it is built:
    //   TFmSReport (SReport), TFmConfigInicial, TFmPrincipal, TFmCadConfigRep, TFmColecao,
    //   TFmCondicao, TFmTabPreco, TFmCotas, TFmLiberacao, TfmRepresentante, TfmEnvioPedERP,
    //   TfmPedTextos, TfmParametros, TFmItensEsgotados, TFmPrazos, TFmGeraRel, TFmRelatorios.
    // The report layer sits below this one: its screens' units are called from here too.
    RegisterFormClass<TFmSReport>(QStringLiteral("TFmSReport"));
    RegisterUntConfigInicial();
    RegisterUntPrincipal();
    RegisterUntCadConfigRep();
    RegisterUntColecao();
    RegisterUntCondicao();
    RegisterUntTabPreco();
    RegisterUntCotas();
    RegisterUntLiberacao();
    RegisterUntRepresentante();
    RegisterUntEnvioPedERP();
    RegisterUntPedTextos();
    RegisterUntParametros();
    RegisterUntItEsgotados();
    RegisterUntPrazos();
    // The report screens sit in the layer below: the opener's report code and the application's
    // error display are handed to them from here.
    TratadorErroTela = [](std::exception_ptr e) { HandleException(e); };
    TFmGeraRel::AbreTela = [](const QString& classe, const QString& codigo) { Carrega_Form(classe, codigo); };
    RegisterFormClass<TFmGeraRel>(QStringLiteral("TFmGeraRel"));
    RegisterClass(QStringLiteral("TFmRelatorios"),
                  [] { return static_cast<TForm*>(new TFmRelatorios(sCodRelatorioAtual)); });
    track(before);
}

void UnregisterScreens()
{
    // Finalisation order is unit order.
    for (const QString& n : registered()) UnRegisterClass(n);
    registered().clear();
}

} // namespace vz::app

// Report previews of the data module.
#include "UntDMConfig.h"

namespace vz {

void TDMConfig::Chama_RelatorioWin(report::TprReport* Report, const QString& Arquivo, QObject* Tela)
{
    if (IReportWindows* w = ReportWindows()) {
        w->Chama_RelatorioWin(Report, Arquivo, Tela);
        return;
    }
    DMUI().MessageBox(QStringLiteral("Erro"),
                      QStringLiteral("A visualização de relatórios não está disponível."), MsgIcon::Error);
}

} // namespace vz

// A workstation importing one order file, for the tests of two workstations at once: it connects
// its own data module to the ERP of its job, tells it is ready, waits for the go file, imports,
// and writes the result. Before it reserves the order it waits (30 s at most) until the
// other workstation has come as far, so that both pass the already-imported test together.
// Usage: vz_estacao_txt <job> <order file> <ready file> <go file> <here file> <other's here file>
//        <result>
#include "datamodule/PedidoTXT.h"
#include "support/TestDataModule.h"
#include "support/transfer/TransferSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

namespace {

void cria(const QString& arquivo, const QByteArray& conteudo = {})
{
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) < 0)
        throw vz::Exception(QStringLiteral("não foi possível gravar ") + arquivo);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 8) {
        std::fprintf(stderr, "uso: vz_estacao_txt <trabalho> <arquivo> <pronto> <partida> <aqui> <outra> "
                             "<resultado>\n");
        return 2;
    }
    const auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
    vz::RecordingUserInterface ui;
    vz::SetDMUserInterface(&ui);
    try {
        const transfer::TrabalhoEstacao t = transfer::leTrabalho(arg(1));
        auto dm = std::make_unique<vz::TDMConfig>();
        vztest::configure(dm->VZDtERP, t.erp);
        dm->VZDtERP.setConnected(true);
        vz::DMConfig = dm.get();
        vz::TImportaPedidoTXT importa(*dm);
        importa.OnAntesDaReserva = [&](const vz::TArquivoPedidoTXT&) {
            cria(arg(5));
            QElapsedTimer espera;
            espera.start();
            while (!QFile::exists(arg(6)) && espera.elapsed() < 30000) QThread::usleep(100);
        };
        cria(arg(3));
        while (!QFile::exists(arg(4))) QThread::usleep(100);
        const vz::TResultadoTXT r = importa.Importa(arg(2));
        cria(arg(7), (QString::number(int(r.Situacao)) + u'\n' + r.Numero + u'\n' + r.Mensagem).toUtf8());
        vz::DMConfig = nullptr;
    } catch (const vz::Exception& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}

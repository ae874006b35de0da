// A workstation sending a batch of orders, for the tests of two workstations at once: it reads
// its job, connects its own data module, tells it is ready, waits for the go file, sends and
// writes the result of every order.
// Usage: vz_estacao_envio <job> <ready file> <go file> <results>
#include "TransferSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "uso: vz_estacao_envio <trabalho> <pronto> <partida> <resultados>\n");
        return 2;
    }
    const QString pronto = QString::fromLocal8Bit(argv[2]);
    const QString partida = QString::fromLocal8Bit(argv[3]);
    vz::RecordingUserInterface ui;
    vz::SetDMUserInterface(&ui);
    try {
        const transfer::TrabalhoEstacao t = transfer::leTrabalho(QString::fromLocal8Bit(argv[1]));
        const auto resultados = transfer::enviaComoEstacao(t, [&] {
            QFile f(pronto);
            if (!f.open(QIODevice::WriteOnly)) throw vz::Exception(QStringLiteral("sem arquivo de pronto"));
            f.close();
            // Both workstations start the batch together.
            while (!QFile::exists(partida)) QThread::usleep(100);
        });
        transfer::gravaResultados(QString::fromLocal8Bit(argv[4]), resultados);
    } catch (const vz::Exception& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}

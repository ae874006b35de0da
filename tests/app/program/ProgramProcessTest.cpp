// The program as a process on the demo folder: SIGTERM (a session logout, kill) and SIGINT end it
// as "Sair" does, with exit code 0, its work rolled back and both databases closed, although the
// database client put handlers of its own on both signals at the first attach.
#include "ProgramSupport.h"

#include "support/TestEnv.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace programtest;

namespace {

class ProgramProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        erro = new QString(demoSetup(dir->path()));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        delete erro;
    }
    void SetUp() override
    {
        ASSERT_FALSE(programa().isEmpty()) << "the build did not tell the tests where the program is";
        ASSERT_TRUE(erro->isEmpty()) << erro->toStdString();
    }

    static QString config() { return dir->path() + QStringLiteral("/config.fdb"); }

    static QTemporaryDir* dir;
    static QString* erro;
};
QTemporaryDir* ProgramProcessTest::dir = nullptr;
QString* ProgramProcessTest::erro = nullptr;

TEST_F(ProgramProcessTest, TermAndIntEndTheProgramWithNothingLeftActive)
{
    struct Caso {
        int sinal;
        const char* nome;
        bool limpo; // SIGKILL: the control that the check sees a program that did not end cleanly
    };
    const Caso casos[] = {{SIGTERM, "SIGTERM", true}, {SIGINT, "SIGINT", true}, {SIGKILL, "SIGKILL", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QProcess programa;
        iniciaPrograma(programa, dir->path());
        ASSERT_TRUE(programa.waitForStarted(10000)) << programa.errorString().toStdString();
        ASSERT_TRUE(esperaPronto(programa, config(), 120000))
            << "the program did not come up: " << programa.readAll().toStdString();
        ASSERT_EQ(::kill(programa.processId(), c.sinal), 0);
        ASSERT_TRUE(programa.waitForFinished(15000)) << "still running after " << c.nome;
        const QString saida = QString::fromLocal8Bit(programa.readAll());
        const Cabecalho h = cabecalho(config());
        ASSERT_GE(h.next, 0) << h.saida.toStdString();
        if (c.limpo) {
            EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit) << saida.toStdString();
            EXPECT_EQ(programa.exitCode(), 0) << saida.toStdString();
            // Closed cleanly: no transaction of the program is left active in the header.
            EXPECT_EQ(h.oldestActive, h.next) << h.saida.toStdString();
        } else {
            EXPECT_EQ(programa.exitStatus(), QProcess::CrashExit);
            EXPECT_LT(h.oldestActive, h.next) << h.saida.toStdString();
        }
    }
}

} // namespace

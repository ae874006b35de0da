// The Enter-key rules with the real search form on the ERP fixture (Firebird embedded): F4 in an
// edit opens the search of the button beside it, Return in the form's grid moves on instead of
// confirming, and without the rules Return in the grid confirms.
#include "components/enterkey/QKEnter.h"
#include "components/grid/VZDBGrid.h"
#include "components/search/FrmCpoBusca.h"
#include "components/search/Pesquisa.h"
#include "platform/ui/Dialogs.h"
#include "support/TestDatabases.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vz;
using vztest::Server;

TEST(EnterKeySearchForm, ReturnInTheGridMovesOnAndOnlyConfirmsWithoutTheRules)
{
    const auto& base = vztest::erpFixture(Server::FirebirdEmbedded);
    VZ_REQUIRE_DB(base);
    TVZDatabase db;
    vztest::configure(db, base.params);
    db.setConnected(true);
    ui::ScriptedDialogs dialogs;

    std::unique_ptr<TQKEnter> enter(TQKEnter::Install(nullptr));
    QWidget w;
    w.resize(400, 200);
    auto* edit = new QLineEdit(&w);
    edit->setObjectName(QStringLiteral("EdtRepresentante"));
    edit->setGeometry(10, 10, 100, 22);
    auto* button = new TPesquisa(&w);
    button->setObjectName(QStringLiteral("BtnRepresentante"));
    button->setGeometry(112, 10, 22, 22);
    button->setBaseDados(&db);
    button->setBuscaSQL({QStringLiteral("SELECT CODREP, NOME FROM REPRESEN_001")});
    int closings = 0;
    button->OnFechaPesquisa = [&](QObject*) {
        ++closings;
        edit->setText(button->RetornoPesquisa(QStringLiteral("CODREP")).toString().trimmed());
    };

    bool ran = false;
    TPesquisa::ModalRunner = [&](TfrmCpoBusca& form) {
        ran = true;
        QPointer<TfrmCpoBusca> f(&form);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        ASSERT_GT(form.DBGrid1->DataSet()->recordCount(), 0);
        form.DBGrid1->setFocus();
        QTest::keyClick(form.DBGrid1, Qt::Key_Return);
        EXPECT_EQ(closings, 0) << "Return reached the grid as Tab: no confirmation";
        ASSERT_TRUE(f && f->isVisible());

        enter.reset(); // without the rules the grid's Return confirms
        form.DBGrid1->setFocus();
        QTest::keyClick(form.DBGrid1, Qt::Key_Return);
        EXPECT_EQ(closings, 1);
    };
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F4);
    TPesquisa::ModalRunner = nullptr;

    EXPECT_TRUE(ran);
    EXPECT_EQ(closings, 1);
    EXPECT_FALSE(edit->text().isEmpty());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
}

// The Enter-key rules with the real search form on the ERP fixture (Firebird embedded): F4 in an
// edit opens the search of the button beside it, and Return in the form's grid chooses the row
// with the rules running as without them.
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

TEST(EnterKeySearchForm, ReturnInTheGridChoosesTheRowWithTheRules)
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
        // Return in the search text still moves on to the grid, as Tab does.
        form.EdtBusca->setFocus();
        QTest::keyClick(form.EdtBusca, Qt::Key_Return);
        EXPECT_EQ(closings, 0);
        ASSERT_TRUE(f && f->isVisible());
        form.DBGrid1->setFocus();
        QTest::keyClick(form.DBGrid1, Qt::Key_Return);
        EXPECT_EQ(closings, 1) << "Return in the grid chose the row";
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

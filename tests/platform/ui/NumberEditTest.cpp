// The number edit: every keystroke kept, a text that is not a number refused when the edit is left
// (naming the label the user reads, the focus kept there), numbers shown with the thousands
// separator.
#include "platform/ui/NumberEdit.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vz::ui;

// A number edit keeps every keystroke and refuses what is not a number when left; it shows the
// thousands separator.
TEST(NumberEdit, RefusesWhatIsNotANumber)
{
    ScriptedDialogs dialogs;
    QWidget janela;
    auto* l = new QVBoxLayout(&janela);
    auto* rotulo = new QLabel("Valor", &janela);
    auto* n = new NumberEdit(&janela);
    auto* outro = new QLineEdit(&janela);
    rotulo->setBuddy(n);
    l->addWidget(rotulo);
    l->addWidget(n);
    l->addWidget(outro);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    n->setValue(0);
    EXPECT_EQ(n->text(), "0,00");
    n->setFocus();
    n->selectAll();
    QTest::keyClicks(n, "1,500,00");
    EXPECT_EQ(n->text(), "1,500,00") << "no keystroke dropped";
    QTest::keyClick(n, Qt::Key_Tab);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0),
              QString::fromUtf8("'1,500,00' não é um valor numérico válido para o campo 'Valor'"));
    EXPECT_EQ(QApplication::focusWidget(), n);
    EXPECT_FALSE(n->check());
    double v = 0;
    EXPECT_FALSE(n->tryValue(v));

    n->selectAll();
    QTest::keyClicks(n, "1500");
    QTest::keyClick(n, Qt::Key_Tab);
    EXPECT_EQ(n->text(), "1.500,00");
    EXPECT_DOUBLE_EQ(n->value(), 1500.0);
    n->selectAll();
    QTest::keyClicks(n, "R$ 2.345,67");
    EXPECT_TRUE(n->check());
    EXPECT_DOUBLE_EQ(n->value(), 2345.67);
    EXPECT_EQ(n->text(), "2.345,67");
    EXPECT_EQ(dialogs.messages().size(), 2);
}

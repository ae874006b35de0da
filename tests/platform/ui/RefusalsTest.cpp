// What an edit does with a text it refuses: the refusal is shown, names the label the user reads,
// keeps the focus on the edit, and nothing goes on with the refused value.
#include "platform/data/FieldText.h"
#include "platform/data/MemTable.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditGuards.h"
#include "platform/ui/FieldLinks.h"
#include "platform/ui/Form.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::data;
using namespace vz::ui;

namespace {

// A window with a labelled edit and a second control for Tab to go to.
struct Tela {
    QWidget janela;
    QLabel* rotulo;
    QLineEdit* edit;
    QLineEdit* proximo;
    explicit Tela(const char* texto = "Por Duplicata")
    {
        auto* l = new QVBoxLayout(&janela);
        rotulo = new QLabel(QString::fromUtf8(texto), &janela);
        edit = new QLineEdit(&janela);
        proximo = new QLineEdit(&janela);
        rotulo->setBuddy(edit);
        l->addWidget(rotulo);
        l->addWidget(edit);
        l->addWidget(proximo);
        janela.show();
        janela.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&janela));
        edit->setFocus();
    }
};

std::unique_ptr<MemTable> cabecalho()
{
    auto t = std::make_unique<MemTable>("VZQCadConfig");
    t->addFieldDef("CONF_DESCRICAO", FieldType::ftString, 40);
    t->addFieldDef("CONF_VLRMINIMO", FieldType::ftFloat);
    t->createDataSet();
    t->appendRecord({Value("Verão"), Value(0.0)});
    t->first();
    return t;
}

// Types `texto` as a keyboard does: one key event per character (an emoji is one event).
void digita(QWidget* w, const QString& texto)
{
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const qsizetype n = texto.at(i).isHighSurrogate() && i + 1 < texto.size() ? 2 : 1;
        const QString c = texto.mid(i, n);
        i += n - 1;
        if (n == 1 && c.at(0).unicode() < 0x80) {
            QTest::keyClick(w, c.at(0).toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, c);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, c);
        QApplication::sendEvent(w, &release);
    }
}

} // namespace

// A refused number in a bound edit outside a grid: shown, naming the label, the focus stays on
// the edit, and an action that reads the record first is stopped.
TEST(Refusals, BoundEditShowsTheRefusalAndKeepsTheFocus)
{
    ScriptedDialogs dialogs;
    auto t = cabecalho();
    Tela tela;
    LineEditLink link(tela.edit, t.get(), "CONF_VLRMINIMO");
    tela.edit->selectAll();
    QTest::keyClicks(tela.edit, "2,500,00");
    QTest::keyClick(tela.edit, Qt::Key_Tab);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0),
              QString::fromUtf8("'2,500,00' não é um valor numérico válido para o campo 'Por Duplicata'"));
    EXPECT_EQ(dialogs.requests.at(0).icon, DlgIcon::Error);
    EXPECT_EQ(QApplication::focusWidget(), tela.edit) << "the focus goes back to the refused edit";
    EXPECT_EQ(tela.edit->text(), "2,500,00") << "kept for the user to correct";
    EXPECT_DOUBLE_EQ(t->fieldByName("CONF_VLRMINIMO")->asFloat(), 0.0);

    // "Confirmar": the pending text is refused again and nothing goes on.
    tela.proximo->setFocus();
    EXPECT_FALSE(WritePendingEdits(&tela.janela));
    EXPECT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(QApplication::focusWidget(), tela.edit);

    tela.edit->selectAll();
    QTest::keyClicks(tela.edit, "2.500,00");
    EXPECT_TRUE(WritePendingEdits(&tela.janela));
    EXPECT_DOUBLE_EQ(t->fieldByName("CONF_VLRMINIMO")->asFloat(), 2500.0);
    EXPECT_EQ(dialogs.messages().size(), 2);
}

// Text is stored as Windows-1252 bytes: a character without one is refused at the edit, naming
// the field and the character, and is not kept; the rest of the text stays.
TEST(Refusals, CharactersOutsideWindows1252AreRefusedAtTheEdit)
{
    ScriptedDialogs dialogs;
    Tela tela("Senha");
    RefuseNonWin1252(&tela.janela);
    digita(tela.edit, QString::fromUtf8("a密码b"));
    EXPECT_EQ(tela.edit->text(), "ab");
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_TRUE(dialogs.messages().at(0).contains(QString::fromUtf8("'密'")))
        << dialogs.messages().at(0).toStdString();
    EXPECT_TRUE(dialogs.messages().at(0).contains("'Senha'"));
    EXPECT_TRUE(dialogs.messages().at(1).contains(QString::fromUtf8("'码'")));
    EXPECT_EQ(QApplication::focusWidget(), tela.edit);

    // Accented Portuguese and the Windows-1252 signs are welcome.
    tela.edit->clear();
    digita(tela.edit, QString::fromUtf8("Ação € “ok”"));
    EXPECT_EQ(tela.edit->text(), QString::fromUtf8("Ação € “ok”"));
    EXPECT_EQ(dialogs.messages().size(), 2);

    tela.edit->clear();
    digita(tela.edit, QString::fromUtf8("Łukasz😀"));
    EXPECT_EQ(tela.edit->text(), "ukasz");
    ASSERT_EQ(dialogs.messages().size(), 4);
    EXPECT_TRUE(dialogs.messages().at(2).contains(QString::fromUtf8("'Ł'")));
    EXPECT_TRUE(dialogs.messages().at(3).contains(QString::fromUtf8("'😀'"))) << "the whole emoji";

    // A memo is named by its group box.
    QGroupBox grupo(QString::fromUtf8("Descrição do Corpo do E-Mail"));
    auto* memo = new QPlainTextEdit(&grupo);
    (new QVBoxLayout(&grupo))->addWidget(memo);
    RefuseNonWin1252(&grupo);
    grupo.show();
    memo->setPlainText("Linha 1\n");
    memo->moveCursor(QTextCursor::End);
    digita(memo, QString::fromUtf8("Olá 😀 mundo"));
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("Linha 1\nOlá  mundo"));
    ASSERT_EQ(dialogs.messages().size(), 5);
    EXPECT_TRUE(dialogs.messages().at(4).contains(QString::fromUtf8("'Descrição do Corpo do E-Mail'")));
}

// Accents typed as separate combining marks are composed, not refused ("José" keeps its "é");
// characters that do not show (a zero-width space, a direction mark, a byte-order mark) are refused
// by their code, typed or pasted, never dropped without a word nor named as an empty pair of quotes.
TEST(Refusals, CombiningAccentsAreComposedAndInvisibleCharactersNamedByTheirCode)
{
    ScriptedDialogs dialogs;
    Tela tela("Nome");
    RefuseNonWin1252(&tela.janela);
    const QString jose = QStringLiteral("Jose") + QChar(0x0301);
    digita(tela.edit, jose);
    EXPECT_EQ(tela.edit->text(), QString::fromUtf8("José"));
    EXPECT_EQ(tela.edit->cursorPosition(), 4);
    tela.edit->clear();
    tela.edit->insert(QStringLiteral("Joa") + QChar(0x0303) + QStringLiteral("o")); // a paste
    EXPECT_EQ(tela.edit->text(), QString::fromUtf8("João"));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();

    const struct {
        char16_t c;
        const char* nome;
    } invisiveis[] = {{0x200B, "U+200B"}, {0x200F, "U+200F"}, {0xFEFF, "U+FEFF"}, {0x202E, "U+202E"}};
    for (const auto& i : invisiveis) {
        SCOPED_TRACE(i.nome);
        // Typed: the edit keeps its text, the refusal names the code.
        dialogs.clear();
        tela.edit->setText(QStringLiteral("ab"));
        tela.edit->setCursorPosition(1);
        digita(tela.edit, QString(QChar(i.c)));
        EXPECT_EQ(tela.edit->text(), QStringLiteral("ab"));
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().at(0).contains(QStringLiteral("invisível ") + QLatin1String(i.nome)))
            << dialogs.messages().at(0).toStdString();
        EXPECT_FALSE(dialogs.messages().at(0).contains(QStringLiteral("''")));
        EXPECT_TRUE(dialogs.messages().at(0).contains(QStringLiteral("'Nome'")));
        // Pasted: taken out, refused the same way.
        dialogs.clear();
        tela.edit->insert(QString(QChar(i.c)));
        EXPECT_EQ(tela.edit->text(), QStringLiteral("ab"));
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().at(0).contains(QLatin1String(i.nome)));
    }

    // A memo composes too, the caret after the composed letter.
    dialogs.clear();
    QGroupBox grupo(QStringLiteral("Observação"));
    auto* memo = new QPlainTextEdit(&grupo);
    (new QVBoxLayout(&grupo))->addWidget(memo);
    RefuseNonWin1252(&grupo);
    grupo.show();
    memo->setFocus();
    digita(memo, QStringLiteral("Ae") + QChar(0x0301) + QStringLiteral("b"));
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("Aéb"));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();

    // A field written from a grid cell or a bound edit composes as well.
    auto t = cabecalho();
    t->edit();
    setFieldTextAs(*t->fieldByName("CONF_DESCRICAO"), jose, QStringLiteral("Descrição"));
    EXPECT_EQ(t->fieldByName("CONF_DESCRICAO")->asString(), QString::fromUtf8("José"));
    t->cancel();
}

// A refusal names a control by what the user reads: its label, else its tool tip or placeholder;
// an edit with none of these is not named at all, never by its internal object name.
TEST(Refusals, AControlWithoutALabelIsNeverNamedByItsObjectName)
{
    ScriptedDialogs dialogs;
    QWidget janela;
    auto* l = new QVBoxLayout(&janela);
    const struct {
        const char* objeto;
        const char* dica;
        const char* marca;
        const char* esperado; // in the message; empty: no field named
    } casos[] = {
        {"EdtBusca", "", "", ""},
        {"", "", "", ""},
        {"EdtCliente", "Cliente", "", "do campo 'Cliente'"},
        {"EdtCodigo", "", "Código do produto", "do campo 'Código do produto'"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.objeto);
        auto* e = new QLineEdit(&janela);
        e->setObjectName(QString::fromLatin1(c.objeto));
        e->setToolTip(QString::fromUtf8(c.dica));
        e->setPlaceholderText(QString::fromUtf8(c.marca));
        l->addWidget(e);
        RefuseNonWin1252(e);
        janela.show();
        e->setFocus();
        dialogs.clear();
        digita(e, QString::fromUtf8("Ł"));
        ASSERT_EQ(dialogs.messages().size(), 1);
        const QString m = dialogs.messages().at(0);
        EXPECT_TRUE(m.startsWith(QString::fromUtf8("O caractere 'Ł' "))) << m.toStdString();
        EXPECT_FALSE(m.contains(QStringLiteral("''"))) << m.toStdString();
        if (*c.objeto) EXPECT_FALSE(m.contains(QString::fromLatin1(c.objeto))) << m.toStdString();
        if (*c.esperado) EXPECT_TRUE(m.contains(QString::fromUtf8(c.esperado))) << m.toStdString();
        else EXPECT_FALSE(m.contains(QStringLiteral("do campo"))) << m.toStdString();
    }
}

// A paste or drop that would make a memo longer than it takes is refused before the memo lays
// the text out (a 10 MB line kept the program busy for minutes), naming the memo; the memo keeps
// its text. A paste within the limit goes in.
TEST(Refusals, APasteLongerThanAMemoTakesIsRefusedBeforeItIsLaidOut)
{
    ScriptedDialogs dialogs;
    QGroupBox grupo(QStringLiteral("Observação"));
    auto* memo = new QPlainTextEdit(&grupo);
    (new QVBoxLayout(&grupo))->addWidget(memo);
    grupo.resize(400, 200);
    grupo.show();
    memo->setFocus();
    memo->setPlainText(QStringLiteral("antes"));
    memo->moveCursor(QTextCursor::End);

    const QString longo(10 * 1024 * 1024, u'x');
    QGuiApplication::clipboard()->setText(longo);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("antes"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().at(0).contains(QStringLiteral("'Observação'")))
        << dialogs.messages().at(0).toStdString();
    EXPECT_TRUE(dialogs.messages().at(0).contains(QStringLiteral("10.485.760")))
        << dialogs.messages().at(0).toStdString();
    EXPECT_TRUE(dialogs.messages().at(0).contains(QStringLiteral("65.536")))
        << dialogs.messages().at(0).toStdString();

    // Dropped: refused the same way.
    dialogs.clear();
    QMimeData arrastado;
    arrastado.setText(longo);
    QDragEnterEvent entra(QPoint(10, 10), Qt::CopyAction, &arrastado, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &entra);
    QDragMoveEvent move(QPoint(12, 10), Qt::CopyAction, &arrastado, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &move);
    QDropEvent solta(QPointF(12, 10), Qt::CopyAction, &arrastado, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo->viewport(), &solta);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("antes"));
    EXPECT_EQ(dialogs.messages().size(), 1);

    // At the limit it goes in, selection replaced; one past it does not.
    dialogs.clear();
    memo->selectAll();
    QGuiApplication::clipboard()->setText(QString(MemoMaxLength, u'y'));
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText().size(), MemoMaxLength);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    QGuiApplication::clipboard()->setText(QStringLiteral("z"));
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText().size(), MemoMaxLength);
    EXPECT_EQ(dialogs.messages().size(), 1);
    QGuiApplication::clipboard()->clear();
}

// Bound edits and grid cells write typed text through the same refusal: nothing is written.
TEST(Refusals, BoundEditsAndGridCellsRefuseCharactersOutsideWindows1252)
{
    ScriptedDialogs dialogs;
    auto t = cabecalho();
    Tela tela("Descrição");
    LineEditLink link(tela.edit, t.get(), "CONF_DESCRICAO");
    tela.edit->selectAll();
    digita(tela.edit, QString::fromUtf8("Łukasz"));
    QTest::keyClick(tela.edit, Qt::Key_Return);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().at(0).contains(QString::fromUtf8("'Ł'")));
    EXPECT_TRUE(dialogs.messages().at(0).contains(QString::fromUtf8("'Descrição'")));
    EXPECT_EQ(t->fieldByName("CONF_DESCRICAO")->asString(), QString::fromUtf8("Verão"));
    EXPECT_THROW(t->post(), EConvertError) << "the post stops too";
    t->cancel();

    DataSetModel model;
    model.setDataSet(t.get());
    QStringList recusas;
    QObject::connect(&model, &DataSetModel::errorOccurred, [&](const QString& m) { recusas << m; });
    const QModelIndex celula = model.index(0, 0);
    EXPECT_FALSE(model.setData(celula, QString::fromUtf8("密码"), Qt::EditRole));
    ASSERT_EQ(recusas.size(), 1);
    EXPECT_TRUE(recusas.at(0).contains(QString::fromUtf8("'密'")));
    t->cancel();
    EXPECT_EQ(t->fieldByName("CONF_DESCRICAO")->asString(), QString::fromUtf8("Verão"));
}

// Every plain edit and memo of a screen refuses such characters without being named one by one,
// also one made after the screen opened (the report runner's parameters), and so does a dialog
// whose texts end in SQL. Not a window of its own inside the screen (a file chooser, a prompt),
// not a grid's cell editor (its field refuses, naming the column), not an edit that holds a path.
TEST(Refusals, EveryEditOfAScreenRefusesCharactersOutsideWindows1252)
{
    ScriptedDialogs dialogs;
    TForm tela(nullptr, TFormStyle::fsNormal);
    auto* l = new QVBoxLayout(&tela);
    auto* nome = new QLineEdit(&tela);
    auto* rotulo = new QLabel(QStringLiteral("Nome"), &tela);
    rotulo->setBuddy(nome);
    l->addWidget(rotulo);
    l->addWidget(nome);
    auto* pasta = new QLineEdit(&tela);
    AllowNonWin1252(pasta);
    l->addWidget(pasta);
    QTableWidget grade(1, 1, &tela);
    l->addWidget(&grade);
    tela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
    QGroupBox* grupo = new QGroupBox(QStringLiteral("SQL"), &tela);
    auto* memo = new QPlainTextEdit(grupo);
    (new QVBoxLayout(grupo))->addWidget(memo);
    l->addWidget(grupo);
    grupo->show();
    const QString texto = QString::fromUtf8("a密b");
    // A cell's editor: its field refuses what it holds when the cell is written, naming the column.
    grade.setItem(0, 0, new QTableWidgetItem);
    grade.setFocus();
    grade.setCurrentCell(0, 0);
    grade.editItem(grade.item(0, 0));
    QApplication::processEvents();
    auto* celula = grade.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(celula, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), celula);
    digita(celula, texto);
    EXPECT_EQ(celula->text(), texto);
    EXPECT_TRUE(dialogs.messages().isEmpty());

    QDialog escolha(&tela); // a window of its own, as a file chooser is
    auto* caminho = new QLineEdit(&escolha);
    escolha.show();
    QDialog busca(&tela); // a dialog whose text is searched for in SQL
    GuardTextForDatabase(&busca);
    auto* buscaEdit = new QLineEdit(&busca);
    busca.show();

    const struct {
        const char* oQue;
        QWidget* edit;
        bool recusa;
        QString campo;
    } casos[] = {
        {"a plain edit", nome, true, "Nome"},
        {"a memo added later", memo, true, "SQL"},
        {"a search dialog", buscaEdit, true, QString()},
        {"a path", pasta, false, QString()},
        {"a window of its own", caminho, false, QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oQue);
        dialogs.clear();
        c.edit->activateWindow();
        c.edit->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), c.edit);
        digita(c.edit, texto);
        const QString agora = qobject_cast<QLineEdit*>(c.edit)
                                  ? qobject_cast<QLineEdit*>(c.edit)->text()
                                  : qobject_cast<QPlainTextEdit*>(c.edit)->toPlainText();
        EXPECT_EQ(agora, c.recusa ? QStringLiteral("ab") : texto);
        ASSERT_EQ(dialogs.messages().size(), c.recusa ? 1 : 0);
        if (c.recusa) {
            EXPECT_TRUE(dialogs.messages().at(0).contains(QString::fromUtf8("'密'")))
                << dialogs.messages().at(0).toStdString();
            if (!c.campo.isEmpty())
                EXPECT_TRUE(dialogs.messages().at(0).contains("'" + c.campo + "'"))
                    << dialogs.messages().at(0).toStdString();
        }
    }
}

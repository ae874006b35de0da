// The grid's saved column layout (the visible columns per screen, ERP user and grid in the ERP's
// OPCOES_USUARIO), the table names of the ERP catalogue, and the reset of the filter dialog's
// filter when a filtered in-memory table is left empty by a cancelled insertion.
#include "VZDBGrid.h"

#include "VZDBFilterDialog.h"
#include "VZDBGridEditors.h"
#include "dbaccess/VZDatabase.h"
#include "dbaccess/VZQuery.h"
#include "dbaccess/VZTransaction.h"
#include "dbaccess/VZTransactionGuard.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/Form.h"

#include <QRegularExpression>
#include <QSettings>

namespace vz {

std::function<QString()> TVZDBGrid::UserNameReader = [] {
    QSettings reg(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Venda"));
    return reg.value(QStringLiteral("Parametros/Usuario")).toString();
};

namespace {

constexpr int LayoutMaxChars = 1024;

bool isPlainSqlName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    return re.match(name).hasMatch();
}

// A LIKE pattern bound as a parameter (Firebird needs its type spelt out).
QString likeParam(const TVZDatabase* db, const QString& name, int length)
{
    return db ? db->server().textParam(name, length) : QLatin1Char(':') + name;
}

// Class name of the screen that holds the grid.
QString ownerClassName(const QWidget* grid)
{
    for (const QWidget* w = grid->parentWidget(); w; w = w->parentWidget())
        if (const auto* form = qobject_cast<const ui::TForm*>(w)) return form->ClassName();
    const QWidget* top = grid->window();
    if (!top || top == grid) return QString();
    QString n = QString::fromLatin1(top->metaObject()->className());
    const int colons = n.lastIndexOf(QStringLiteral("::"));
    return colons >= 0 ? n.mid(colons + 2) : n;
}

} // namespace

QString TVZDBGrid::ResolveTableNames(const QString& text)
{
    if (!FBaseDados) return text;
    QString s = text;
    QString found;
    TVZQuery QryDbLocal;
    QryDbLocal.setDatabase(FBaseDados);
    for (;;) {
        const int p1 = s.indexOf(QLatin1Char('{'));
        if (p1 < 0) break;
        // A "}" before the "{" would never be consumed: only one after it closes the name.
        const int p2 = s.indexOf(QLatin1Char('}'), p1 + 1);
        if (p2 < 0) break;
        const QString base = s.mid(p1 + 1, p2 - p1 - 1).trimmed();
        s.remove(p1, p2 - p1 + 1);
        if (!base.isEmpty()) {
            const QString pattern = base.toUpper() + QStringLiteral("_%");
            QryDbLocal.close();
            QryDbLocal.sql().clear();
            QryDbLocal.sql().add(QStringLiteral("SELECT ARQUIVO FROM ARQLOCAL"));
            QryDbLocal.sql().add(QStringLiteral("WHERE (ARQUIVO LIKE ") +
                                 likeParam(FBaseDados, QStringLiteral("PADRAO"), int(pattern.size())));
            QryDbLocal.sql().add(QStringLiteral("AND UDF_LEN(ARQUIVO) = :TAMANHO) "));
            QryDbLocal.sql().add(QStringLiteral("OR (ARQUIVO = :NOME) "));
            QryDbLocal.sql().add(QStringLiteral("ORDER BY ARQUIVO DESCENDING "));
            QryDbLocal.paramByName(QStringLiteral("PADRAO")).setAsString(pattern);
            QryDbLocal.paramByName(QStringLiteral("TAMANHO")).setAsInteger(int(base.size()) + 4);
            QryDbLocal.paramByName(QStringLiteral("NOME")).setAsString(base);
            QryDbLocal.Open();
            if (!QryDbLocal.eof())
                found = QryDbLocal.fieldByName(QStringLiteral("ARQUIVO"))->asString().trimmed();
            QryDbLocal.close();
        }
        s.insert(p1, found);
    }
    return s;
}

void TVZDBGrid::SaveColumnLayout()
{
    const QString user = UserNameReader ? UserNameReader() : QString();
    if (!FBaseDados || user.isEmpty()) return;
    const QString table = ResolveTableNames(QStringLiteral("{OPCOES_USUARIO}"));
    if (table.trimmed().isEmpty()) return;
    // The catalogue's name goes into the statement: nothing but a plain name is taken.
    if (!isPlainSqlName(table))
        throw EDatabaseError(
            QStringLiteral("Nome de tabela inválido no catálogo ARQLOCAL: \"%1\".").arg(table));
    QString list;
    for (const auto& c : FColumns)
        if (c->FVisible) list += c->FFieldName + QLatin1Char(',');
    const QString tela = ownerClassName(this);
    const QString componente = objectName();

    TVZQuery q;
    q.setDatabase(FBaseDados);
    if (!FBaseDados->inTransaction()) FBaseDados->startTransaction();
    // Delete and insert are one unit: a refused insert must not leave the old row deleted for a
    // later commit.
    TVZTransaction transacao;
    transacao.setConnection(FBaseDados);
    TVZTransactionGuard unidade(transacao);
    q.sql().add(QStringLiteral("DELETE FROM ") + table);
    q.sql().add(QStringLiteral("WHERE TELA     = :TELA"));
    q.sql().add(QStringLiteral("AND USUARIO    = :USUARIO"));
    q.sql().add(QStringLiteral("AND COMPONENTE = :COMPONENTE"));
    q.paramByName(QStringLiteral("TELA")).setAsString(tela);
    q.paramByName(QStringLiteral("USUARIO")).setAsString(user);
    q.paramByName(QStringLiteral("COMPONENTE")).setAsString(componente);
    q.ExecSQL();
    q.sql().clear();
    q.sql().add(QStringLiteral("INSERT INTO ") + table +
                QStringLiteral(" (TELA, USUARIO, COMPONENTE, VALOR) VALUES ( "));
    q.sql().add(QStringLiteral(":TELA,"));
    q.sql().add(QStringLiteral(":USUARIO,"));
    q.sql().add(QStringLiteral(":COMPONENTE,"));
    q.sql().add(QStringLiteral(":VALOR)"));
    q.paramByName(QStringLiteral("TELA")).setAsString(tela);
    q.paramByName(QStringLiteral("USUARIO")).setAsString(user);
    q.paramByName(QStringLiteral("COMPONENTE")).setAsString(componente);
    q.paramByName(QStringLiteral("VALOR")).setAsString(list.left(LayoutMaxChars));
    q.ExecSQL();
    unidade.Commit();
}

void TVZDBGrid::salvaLayout()
{
    try {
        SaveColumnLayout();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        reportError(e.message());
    }
}

void TVZDBGrid::ResetFilterOnEmpty(bool& emptyGrid)
{
    if (FFiltrar && VZFilterDialog && FDataSet && FDataSet->filtered() &&
        !VZFilterDialog->Colunas().trimmed().isEmpty())
        VZFilterDialog->EmptyFilter();
    emptyGrid = false;
}

void TVZDBGrid::emptyGridState()
{
    auto* m = dynamic_cast<data::MemTable*>(FDataSet);
    if (!m || !m->active() || m->recordCount() != 0) return;
    if (m->state() == data::DataSetState::dsInsert) FbEmptyGrid = true;
    if (FbEmptyGrid && m->state() == data::DataSetState::dsBrowse) {
        // Not from inside the dataset's own notification: the filter changes its rows.
        QMetaObject::invokeMethod(
            this,
            [this] {
                auto* t = dynamic_cast<data::MemTable*>(FDataSet);
                if (FbEmptyGrid && t && t->active() && t->recordCount() == 0 &&
                    t->state() == data::DataSetState::dsBrowse)
                    ResetFilterOnEmpty(FbEmptyGrid);
            },
            Qt::QueuedConnection);
    }
}

namespace grid_editors {
void StateLink::editingChanged(data::DataSet&)
{
    m_grid->emptyGridState();
}
void StateLink::dataSetChanged(data::DataSet&)
{
    m_grid->emptyGridState();
}
} // namespace grid_editors

} // namespace vz

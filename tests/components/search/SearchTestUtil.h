#pragma once
// Helpers of the search form and button tests: a connection to the ERP fixture of a server, a
// search form shown off-screen without a modal loop, and the rows its grid shows.
#include "components/grid/VZDBGrid.h"
#include "components/search/FrmCpoBusca.h"
#include "components/search/Pesquisa.h"
#include "platform/ui/Dialogs.h"
#include "support/TestDatabases.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace searchtest {

using namespace vztest;
using vz::TfrmCpoBusca;
using vz::TPesquisa;
using vz::TVZDatabase;

// A connection component on the ERP fixture of the server.
inline std::unique_ptr<TVZDatabase> connectErp(Server s)
{
    auto db = std::make_unique<TVZDatabase>();
    configure(*db, erpFixture(s).params);
    db->setConnected(true);
    return db;
}

// Frees a form now (it may already have freed itself when it closed).
inline void freeForm(QPointer<TfrmCpoBusca>& f)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (f) delete f.data();
}

// A search form shown off-screen (FormShow has run); freed with this object.
struct Shown {
    QPointer<TfrmCpoBusca> form;
    explicit Shown(TfrmCpoBusca* f) : form(f) {}
    ~Shown() { freeForm(form); }
    TfrmCpoBusca* operator->() const { return form.data(); }
    void show()
    {
        form->show();
        QApplication::processEvents();
    }
    // Types into the search edit as a user does and lets the once-a-second check run.
    void type(const QString& text)
    {
        form->EdtBusca->setFocus();
        QTest::keyClicks(form->EdtBusca, text);
        form->Timer1Timer();
        QApplication::processEvents();
    }
    void setText(const QString& text)
    {
        form->EdtBusca->setText(text);
        form->Timer1Timer();
        QApplication::processEvents();
    }
    // Chooses the search column by its position, as the drop-down list does.
    void searchBy(int index)
    {
        form->CbCaption->setCurrentIndex(index);
        form->CbCaptionChange();
        QApplication::processEvents();
    }
    // Values of a field in the rows the grid shows, trimmed.
    QStringList shown(const QString& field) const
    {
        QStringList out;
        vz::data::DataSet* ds = form->DBGrid1->DataSet();
        if (!ds || !ds->active()) return out;
        const int fi = ds->fieldIndex(field);
        if (fi < 0) return {QStringLiteral("<no field %1>").arg(field)};
        for (const vz::data::Bookmark b : ds->viewSnapshot()) out << ds->textAt(b, fi, false).trimmed();
        return out;
    }
    // Field names (upper case: PostgreSQL names them in lower case) and titles of the grid's
    // columns, "FIELD:Title".
    QStringList columns() const
    {
        QStringList out;
        for (int i = 0; i < form->DBGrid1->ColumnCount(); ++i) {
            vz::TVZColumn* c = form->DBGrid1->Column(i);
            out << c->FieldName().toUpper() + QLatin1Char(':') + c->TitleCaption();
        }
        return out;
    }
};

// Entries added to the table catalogue ARQLOCAL for one test, removed again at the end.
struct CatalogueRows {
    TVZDatabase& db;
    QStringList names;
    CatalogueRows(TVZDatabase& d, const QStringList& n) : db(d), names(n)
    {
        for (const QString& name : names)
            exec(db, "INSERT INTO ARQLOCAL (ARQUIVO) VALUES (:A)", {{"A", vz::Value(name)}});
    }
    ~CatalogueRows()
    {
        for (const QString& name : names) {
            try {
                exec(db, "DELETE FROM ARQLOCAL WHERE ARQUIVO = :A", {{"A", vz::Value(name)}});
            } catch (...) {
            }
        }
    }
};

// The line of the statement that holds the typed text's parameter (empty when none).
inline QString conditionLine(const QString& sql)
{
    for (const QString& l : sql.split('\n'))
        if (l.contains(QStringLiteral("TEXTO_BUSCA"))) return l.trimmed();
    return {};
}

// A new search form on the database for the definition `tabela` (or the caller's statement).
inline TfrmCpoBusca* newForm(TVZDatabase* db, const QString& tabela, const QStringList& sql = {},
                             const QString& empresa = {}, bool multi = false)
{
    auto* f = new TfrmCpoBusca();
    f->setDatabase(db);
    f->setsTabela(tabela);
    f->setSLSQL(sql);
    f->setsEmpresa(empresa);
    f->setbMultiCel(multi);
    return f;
}

} // namespace searchtest

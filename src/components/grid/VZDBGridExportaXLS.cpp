// Spreadsheet export: the visible grid columns, in column order, written to an .xlsx workbook
// with typed cells (dates, texts, numbers rounded to five decimals). Every libxlsxwriter call is
// checked; a failure leaves no half-written workbook behind the success box.
#include "VZDBGridExporta.h"

#include "platform/data/FieldType.h"
#include "platform/text/DelphiConv.h"
#include "platform/text/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

namespace vz {

using namespace grid_export;
using namespace text;

namespace {

void verifica(lxw_error e, const char* onde)
{
    if (e != LXW_NO_ERROR)
        throw Exception(
            QStringLiteral("%1: %2").arg(QString::fromLatin1(onde), QString::fromUtf8(lxw_strerror(e))));
}

// Sheet name: the first 31 characters of the file name without its folder; characters a sheet
// name cannot hold become "_".
QString nomePlanilha(const QString& arquivo)
{
    QString nome = QFileInfo(arquivo).fileName().left(31);
    for (QChar& c : nome)
        if (QStringLiteral("[]:*?/\\").contains(c)) c = QLatin1Char('_');
    while (nome.startsWith(QLatin1Char('\''))) nome.remove(0, 1);
    while (nome.endsWith(QLatin1Char('\''))) nome.chop(1);
    if (nome.isEmpty()) nome = QStringLiteral("Plan1");
    return nome;
}

// Removes the temporary file on every way out (it is gone once moved over the chosen file).
struct ApagaTemporario {
    QString arquivo;
    ~ApagaTemporario() { QFile::remove(arquivo); }
};

struct FechaWorkbook {
    void operator()(lxw_workbook* wb) const
    {
        if (wb) workbook_close(wb);
    }
};

} // namespace

void TVZDBGrid::ExpXLS(QObject*)
{
    exporta(
        this, QStringLiteral("Planilha do Excel (*.xlsx)"),
        QString::fromUtf8(
            "A exportação não pôde ser concluída.\rCertifique-se que o pacote \"Microsoft Office ou WPS "
            "Office\" está instalado na máquina."),
        [this](data::DataSet& ds, const QString& escolhido) {
            const QString arquivo =
                QFileInfo(escolhido).suffix().isEmpty() ? escolhido + QStringLiteral(".xlsx") : escolhido;
            // Visible columns in column order.
            std::vector<TVZColumn*> colunas;
            for (int i = 0; i < ColumnCount(); ++i)
                if (Column(i)->Visible()) colunas.push_back(Column(i));

            const QByteArray caminho = QFile::encodeName(QDir::toNativeSeparators(arquivo));
            // Written next to the chosen file and moved over it only when complete.
            const QByteArray temporario = caminho + ".tmp";
            lxw_workbook_options opcoes{};
            const ApagaTemporario apaga{QFile::decodeName(temporario)};
            opcoes.constant_memory = LXW_TRUE;
            std::unique_ptr<lxw_workbook, FechaWorkbook> wb(
                workbook_new_opt(temporario.constData(), &opcoes));
            if (!wb)
                throw Exception(QString::fromUtf8("Não foi possível criar a planilha \"%1\".").arg(arquivo));
            const QByteArray nome = nomePlanilha(arquivo).toUtf8();
            verifica(workbook_validate_sheet_name(wb.get(), nome.constData()),
                     "workbook_validate_sheet_name");
            lxw_worksheet* ws = workbook_add_worksheet(wb.get(), nome.constData());
            if (!ws) throw Exception(QStringLiteral("workbook_add_worksheet"));
            lxw_format* fmtData = workbook_add_format(wb.get());
            lxw_format* fmtTexto = workbook_add_format(wb.get());
            lxw_format* fmtTitulo = workbook_add_format(wb.get());
            if (!fmtData || !fmtTexto || !fmtTitulo) throw Exception(QStringLiteral("workbook_add_format"));
            format_set_num_format(fmtData, "dd/mm/yyyy");
            format_set_num_format(fmtTexto, "@");
            format_set_bold(fmtTitulo);

            std::vector<int> larguras(colunas.size(), 8);
            auto mede = [&](std::size_t k, const QString& s) {
                larguras[k] = std::max(larguras[k], std::min(int(s.size()) + 2, 80));
            };
            // Titles in row 0 (constant-memory workbooks take rows in order).
            for (std::size_t k = 0; k < colunas.size(); ++k) {
                const QString t = colunas[k]->TitleCaption();
                mede(k, t);
                verifica(worksheet_write_string(ws, 0, lxw_col_t(k), t.toUtf8().constData(), fmtTitulo),
                         "worksheet_write_string");
            }
            std::vector<data::Field*> campos;
            for (TVZColumn* c : colunas) campos.push_back(ds.findField(c->FieldName()));

            lxw_row_t linha = 0;
            for (ds.first(); !ds.eof(); ds.next()) {
                ++linha;
                for (std::size_t k = 0; k < campos.size(); ++k) {
                    data::Field* f = campos[k];
                    if (!f) continue;
                    const QString t = f->text();
                    const lxw_col_t col = lxw_col_t(k);
                    const data::FieldType tipo = f->dataType();
                    QDateTime dt;
                    if (data::isDateTimeType(tipo) && !t.trimmed().isEmpty() && tryStrToDateTime(t, dt) &&
                        dt.date() > dateZero()) {
                        lxw_datetime d{dt.date().year(),   dt.date().month(),
                                       dt.date().day(),    dt.time().hour(),
                                       dt.time().minute(), dt.time().second() + dt.time().msec() / 1000.0};
                        verifica(worksheet_write_datetime(ws, linha, col, &d, fmtData),
                                 "worksheet_write_datetime");
                        mede(k, QStringLiteral("00/00/0000"));
                        continue;
                    }
                    mede(k, t);
                    if (t.isEmpty()) continue;
                    // A cell holds at most 32,767 characters.
                    const QByteArray u = t.left(32767).toUtf8();
                    if (data::isStringType(tipo)) {
                        verifica(worksheet_write_string(ws, linha, col, u.constData(), fmtTexto),
                                 "worksheet_write_string");
                        continue;
                    }
                    double v = 0;
                    if (!data::isDateTimeType(tipo) && tryStrToFloat(t, v)) {
                        v = strToFloat(formatFloat(QStringLiteral("0.00000"), v));
                        verifica(worksheet_write_number(ws, linha, col, v, nullptr),
                                 "worksheet_write_number");
                    } else {
                        verifica(worksheet_write_string(ws, linha, col, u.constData(), nullptr),
                                 "worksheet_write_string");
                    }
                }
            }
            for (std::size_t k = 0; k < larguras.size(); ++k)
                verifica(worksheet_set_column(ws, lxw_col_t(k), lxw_col_t(k), larguras[k], nullptr),
                         "worksheet_set_column");
            const lxw_error fim = workbook_close(wb.release());
            verifica(fim, "workbook_close");
            QFile::remove(arquivo);
            if (!QFile::rename(apaga.arquivo, arquivo))
                throw Exception(QString::fromUtf8("Não foi possível gravar o arquivo \"%1\".").arg(arquivo));
        });
}

} // namespace vz
